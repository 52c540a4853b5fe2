// A mail client for tests: it notes in its working directory that it was started,
// with the arguments it got, and shows what standard input it was given.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::ofstream log("mail-client.log.part", std::ios::binary);
  log << "argc=" << argc << "\n";
  for (int i = 0; i < argc; ++i) log << "argv[" << i << "]=" << argv[i] << "\n";
  std::string input;
  log << "stdin=" << (std::getline(std::cin, input) ? "data" : "empty") << "\n";
  log.close();
  // Appears whole or not at all.
  std::rename("mail-client.log.part", "mail-client.log");
  return 0;
}
