// The program entry. Start-up order and the special command lines live in app/.
#include "app/Entry.h"

int main(int argc, char** argv) { return RunGame(argc, argv); }
