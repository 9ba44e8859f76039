// The greeting, the answer and the welcome from untrusted bytes: whatever
// a reader takes writes back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/SessionHello.h"
#include "support/FuzzSeeds.h"

using namespace plat::net;

// Offers the whole input to the greeting, answer and welcome readers in turn, with no byte set
// aside to choose between them. A refusal just moves on to the next reader, while a message that
// is taken is written out again, and any difference traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_session_hello", [](auto& seeds) {
    auto keep = [&seeds](const char* name, const std::vector<std::uint8_t>& b) {
      seeds.emplace_back(name, std::string(b.begin(), b.end()));
    };
    std::vector<std::uint8_t> b;
    Greeting g;
    g.playerNumber = 1;
    for (std::size_t i = 0; i < g.nonce.size(); ++i) g.nonce[i] = std::uint8_t(i);
    WriteGreeting(g, b);
    keep("greeting", b);
    b.clear();
    HelloAnswer a;
    // The proof is made over the nonce and instance of the greeting above, so the two seeds belong
    // together.
    a.proof = ProvePassword("sesame", g.nonce, g.instance);
    a.name = "Bob";
    WriteHelloAnswer(a, b);
    keep("answer", b);
    b.clear();
    WriteWelcome(1, b);
    keep("welcome", b);
  });
  std::string why;
  std::vector<std::uint8_t> again;
  Greeting g;
  if (ReadGreeting(data, size, g, &why)) {
    WriteGreeting(g, again);
    // All size bytes are compared, so accepting trailing bytes that the writer does not produce
    // would trap too.
    if (again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  }
  HelloAnswer a;
  if (ReadHelloAnswer(data, size, a, &why)) {
    again.clear();
    WriteHelloAnswer(a, again);
    if (again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  }
  std::uint8_t number = 0;
  if (ReadWelcome(data, size, number, &why)) {
    again.clear();
    WriteWelcome(number, again);
    if (again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  }
  return 0;
}
