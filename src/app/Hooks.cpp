#include "app/Hooks.h"

#include "console/Console.h"

namespace {
ShellHooks g_defaults;
ShellHooks* g_hooks = &g_defaults;
}  // namespace

ShellHooks& Hooks() { return *g_hooks; }

void SetShellHooks(ShellHooks* hooks) { g_hooks = hooks ? hooks : &g_defaults; }

void ShellHooks::ControllerInput(int code) {
  Called("ControllerInput");
  ConsoleHandleKey(code);
}

void ShellHooks::CreateConsole() {
  Called("CreateConsole");
  ::CreateConsole();
}

void ShellHooks::DestroyConsole() {
  Called("DestroyConsole");
  ::DestroyConsole();
}

bool ShellHooks::HasConsole() { return ::HasConsole(); }

bool ShellHooks::IsConsoleOpen() { return ::IsConsoleOpen(); }

void ShellHooks::DrawConsole(float real) {
  Called("DrawConsole");
  ConsoleDraw(real);
}
