#ifndef PLUMO_EDITS_EDIT_REQUEST_H_
#define PLUMO_EDITS_EDIT_REQUEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plumo {

// What the command line asked for: the command and its arguments.
struct EditRequest {
  std::string store;  // empty: Plumo.ini in the working directory
  std::string command;
  std::string mail_client, sig_file;
  std::optional<std::string> sig2_file;  // nullopt: the system's default
  bool lf = false, crlf = false;         // neither: the system's line ends
  bool empty_header = false;
  int64_t number = 0;
  std::string file;
  std::string key, value;
  std::vector<std::string> files;
  // tag, untag, add --tag, import --tag and list --tag: tag names, with or without '#';
  // list --no-tag: the tags an entry listed must not carry.
  std::vector<std::string> tags, no_tags;
  // rules --set: the file of the new rules, "-" for standard input.
  std::optional<std::string> new_rules;
  // preview's message, for its rules: the To and Cc addresses, the sender, and
  // "new", "reply" or "forward" (empty: new); and its narrowing of the rule's filter.
  std::vector<std::string> to;
  std::string from, kind;
  std::optional<int64_t> max_lines;
  bool no_browser = false;
  int port = 0;  // 0: a free one
};

}  // namespace plumo

#endif  // PLUMO_EDITS_EDIT_REQUEST_H_
