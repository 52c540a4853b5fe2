/*
 * Turns one command line into one command run and an exit status. The table kCommands drives it:
 * DefineCommands makes a CLI11 subcommand of each row, the parse fills an EditRequest through
 * references bound to its fields, and RunEditor finds the row again by the name its callback left
 * in the request. ParseCommandLine turns CLI11's parse exceptions into text to print or an
 * EditFailure in the program's own words. The request has to outlive the parse, and the store's
 * path is settled after it, since it depends on both --store and the command.
 */
#include "editor/editor_run.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "command_line/command_line.h"
#include "command_line/nearest_name.h"
#include "editor/command_help.h"
#include "edits/commands.h"
#include "edits/edit_request.h"
#include "edits/messages.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "product/product.h"
#include "store/filter_words.h"
#include "store/path.h"

namespace plumo {

namespace {

std::string EditorVersion() { return VersionText("plumo-edit", kProductVersion, kCopyrightNotice); }

// CLI11 takes an empty string from a check as a pass and other text as the reason for failure,
// which ParseErrorText passes on. At most 18 digits, not all of them 0, are let through: 007
// passes, while 0, -3 and a 19-digit number fail. Eighteen digits fit a signed 64-bit integer.
const CLI::Validator kEntryNumber(
    [](const std::string& text) -> std::string {
      bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      if (digits && text.find_first_not_of('0') != std::string::npos && text.size() <= 18)
        return {};
      return "N must be an entry number, 1 or more, not " + text;
    },
    "N");

// The empty description matters: CLI11 appends a check's description to the option's type name,
// which the usage line prints, and [--port N] would grow a suffix.
const CLI::Validator kPortNumber(
    [](const std::string& text) -> std::string {
      // The length is tested before std::stoi runs: five digits are at most 99999, so the
      // conversion cannot throw for a number out of range.
      bool digits = !text.empty() && text.size() <= 5 &&
                    text.find_first_not_of("0123456789") == std::string::npos;
      if (digits && std::stoi(text) >= 1 && std::stoi(text) <= 65535) return {};
      return "--port needs a port number from 1 to 65535, not " + text;
    },
    "");

const CLI::Validator kMessageKind(
    [](const std::string& text) -> std::string {
      if (text == "new" || text == "reply" || text == "forward") return {};
      return "--kind is new, reply or forward, not " + text;
    },
    "");

const CLI::Validator kLineCount(
    [](const std::string& text) -> std::string {
      // Nine digits set the upper bound, 999999999. kMostLines goes into the message alone, so the
      // two have to change together.
      bool digits = !text.empty() && text.size() <= 9 &&
                    text.find_first_not_of("0123456789") == std::string::npos;
      if (digits && std::stoll(text) >= 1) return {};
      return "--max-lines needs a number of lines from 1 to " + std::to_string(kMostLines) +
             ", not " + text;
    },
    "");

// Each command once: its name, its help, what it runs, and the arguments it takes.
struct CommandRow {
  const char* name;
  const char* help;
  Command run;
  // Adds the command's options and arguments to `sub`, bound to fields of `request`. It is a plain
  // function pointer, so a lambda in the table cannot capture anything.
  void (*arguments)(CLI::App& sub, EditRequest& request);
};

void EntryNumber(CLI::App& sub, EditRequest& request) {
  sub.add_option("N", request.number, "Entry number, from 1, as 'list' shows it")
      ->required()
      ->check(kEntryNumber);
}

void InputFile(CLI::App& sub, EditRequest& request, const char* what) {
  sub.add_option("FILE", request.file, what)->type_name("FILE");
}

void NewTags(CLI::App& sub, EditRequest& request) {
  // A vector option in CLI11 otherwise goes on taking the words after it: in "add --tag work
  // FILE", FILE would become a second tag.
  sub.add_option("--tag", request.tags, "Tag what is added (repeatable)")
      ->type_name("TAG")
      ->allow_extra_args(false);
}

// CLI11 fills arguments in the order they are added, so N has to come first: "tag 3 work home"
// gives entry 3 and two tags.
void EntryTags(CLI::App& sub, EditRequest& request) {
  EntryNumber(sub, request);
  sub.add_option("TAG", request.tags, "Tags, with or without their #, such as work or #work")
      ->required();
}

const CommandRow kCommands[] = {
    {"init", "Start a new store with no entries", command::Init,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_option("--mail-client", request.mail_client, "The program plumo starts")
           ->type_name("CMD");
       sub.add_option("--sig-file", request.sig_file, "The signature file plumo writes first")
           ->type_name("PATH");
       sub.add_option("--sig2-file", request.sig2_file,
                      "Second signature file (Linux: /dev/null; \"\": standard output)")
           ->type_name("PATH");
       // Kept in a variable for --crlf to exclude; CLI11 applies an exclusion both ways, so one
       // call covers either order.
       CLI::Option* lf = sub.add_flag("--lf", request.lf, "LF line ends (Linux's default)");
       sub.add_flag("--crlf", request.crlf, "CR LF line ends, for Windows (its default)")
           ->excludes(lf);
     }},
    {"list", "Every entry's number, first line and tags; marks entries plumo never draws",
     command::List,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_option("--tag", request.tags, "Only entries with this tag (repeatable: all of them)")
           ->type_name("TAG")
           ->allow_extra_args(false);
       sub.add_option("--no-tag", request.no_tags,
                      "Only entries without this tag (repeatable: none of them)")
           ->type_name("TAG")
           ->allow_extra_args(false);
     }},
    {"show", "Entry N's lines, as stored", command::Show, EntryNumber},
    {"add", "A new last entry from FILE, or from standard input", command::Add,
     [](CLI::App& sub, EditRequest& request) {
       NewTags(sub, request);
       InputFile(sub, request, "The entry's lines; \"-\" or none: standard input");
     }},
    {"replace", "Replace entry N's lines", command::Replace,
     [](CLI::App& sub, EditRequest& request) {
       EntryNumber(sub, request);
       InputFile(sub, request, "The new lines; \"-\" or none: standard input");
     }},
    {"remove", "Remove entry N", command::Remove, EntryNumber},
    {"edit", "Edit entry N in $VISUAL, else $EDITOR, else the system's editor", command::Edit,
     EntryNumber},
    {"tag", "Put tags on entry N (on the ; line that closes it)", command::Tag, EntryTags},
    {"untag", "Take tags off entry N", command::Untag, EntryTags},
    {"header", "Replace the header; prints it when no FILE is given on a terminal", command::Header,
     [](CLI::App& sub, EditRequest& request) {
       InputFile(sub, request, "The header's lines; \"-\": standard input");
       // FILE is looked up by name here, and CLI11 throws when there is no such option yet, so
       // InputFile has to run first.
       sub.add_flag("--empty", request.empty_header, "Empty the header")->excludes("FILE");
     }},
    {"get", "Print a [Files] key", command::Get,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_option("KEY", request.key, "The key")->required();
     }},
    {"set", "Set a [Files] key", command::Set,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_option("KEY", request.key, "The key")->required();
       sub.add_option("VALUE", request.value, "Its new value")->required();
     }},
    {"import", "Add the entries of fortune files (entries separated by % lines)", command::Import,
     [](CLI::App& sub, EditRequest& request) {
       NewTags(sub, request);
       sub.add_option("FILE", request.files, "Fortune files; \"-\": standard input")->required();
     }},
    {"export", "Every entry to standard output in fortune format", command::Export,
     [](CLI::App&, EditRequest&) {}},
    {"check", "Report every problem; exit status 1 when there is one", command::Check,
     [](CLI::App&, EditRequest&) {}},
    {"rules", "Print the [Rules] section; with --set, replace it", command::Rules,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_option("--set", request.new_rules,
                      "The new rules, every line checked first; \"-\": standard input; an "
                      "empty file removes the section")
           ->type_name("FILE");
     }},
    {"preview",
     "Print the signature plumo would write, writing no file; with a message or a filter, "
     "as plumo --print chooses it by the rules",
     command::Preview,
     [](CLI::App& sub, EditRequest& request) {
       CLI::Option* entry =
           sub.add_option("N", request.number, "The entry (default: one drawn as plumo draws)")
               ->check(kEntryNumber);
       // The options below describe a message or filter the draw, which makes no sense for a
       // chosen entry, so each excludes N: "preview 2 --to a@b" is a usage error. Each use also
       // takes a single value, leaving the next word alone.
       const auto message_option = [&](CLI::Option* option) {
         option->allow_extra_args(false)->excludes(entry);
       };
       message_option(sub.add_option("--to", request.to, "A To or Cc address (repeatable)")
                          ->type_name("ADDR"));
       message_option(
           sub.add_option("--from", request.from, "The sending address")->type_name("ADDR"));
       message_option(sub.add_option("--kind", request.kind, "new (the default), reply or forward")
                          ->type_name("KIND")
                          ->check(kMessageKind));
       message_option(sub.add_option("--tag", request.tags,
                                     "Only entries with this tag, besides the rule (repeatable)")
                          ->type_name("TAG"));
       message_option(
           sub.add_option("--no-tag", request.no_tags, "Only entries without this tag (repeatable)")
               ->type_name("TAG"));
       message_option(
           sub.add_option("--max-lines", request.max_lines, "Only signatures of at most N lines")
               ->type_name("N")
               ->check(kLineCount));
     }},
    {"gui", "Keep the store in a page of the web browser, served on 127.0.0.1", command::Gui,
     [](CLI::App& sub, EditRequest& request) {
       sub.add_flag("--no-browser", request.no_browser,
                    "Only print the page's address; open no browser");
       sub.add_option("--port", request.port, "The port to serve on (default: a free one)")
           ->type_name("N")
           ->check(kPortNumber);
     }},
};

// The command line, as CLI11 defines and parses it.
void DefineCommands(CLI::App& app, EditRequest& request) {
  UseCommandHelp(app);
  app.set_version_flag("--version", EditorVersion(), "Show the version and exit");
  app.add_option("--store", request.store,
                 "The store to work on (default: Plumo.ini in the working directory; for gui, "
                 "without one there, " +
                     std::string(kHomeStore) + ")")
      ->type_name("FILE");
  app.require_subcommand(1);
  // A command passes options it does not know up to the program, so --store may also follow the
  // command, as in "list --store FILE". Commands copy this setting and the Windows one below when
  // they are created, so both have to be set before the loop.
  app.fallthrough();
  // A value such as /home/ada/.signature is a value, on Windows too.
  app.allow_windows_style_options(false);
  for (const CommandRow& row : kCommands) {
    CLI::App* sub = app.add_subcommand(row.name, row.help);
    // CLI11 runs the callback of the command it parsed, which is how the request learns its name.
    // `row` refers into kCommands and not to a loop copy, so the captured reference still holds
    // during the parse.
    sub->callback([&request, &row] { request.command = row.name; });
    row.arguments(*sub, request);
  }
}

const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& row : kCommands) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : kCommands) names.emplace_back(row.name);
  return names;
}

// The options a word given to `command` may have meant: its own and the program's, by
// their long names.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  // The program's options count too, because fallthrough lets them follow a command. That is how
  // "--stor x list" gets --store as its suggestion although list has no such option.
  for (const CLI::App* app = &command; app; app = app->get_parent()) {
    for (const CLI::Option* option : app->get_options()) {
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
  }
  return names;
}

// For "-x", a letter, the long option it most likely stands for.
std::string Nearest(std::string_view word, const std::vector<std::string>& names) {
  // The option names carry two dashes, so -s is searched for as --s, which finds --store. An empty
  // result means there is nothing to suggest.
  if (word.size() == 2 && word[0] == '-')
    return NearestName("-" + std::string(word), names).value_or("");
  return NearestName(word, names).value_or("");
}

// The command given, or the program where none was.
const CLI::App& ParsedCommand(const CLI::App& app) {
  const std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : *parsed.back();
}

// What was wrong, in the program's words: CLI11's own are written for programmers.
std::string ParseErrorText(const CLI::ParseError& error, const CLI::App& app,
                           const std::vector<std::string>& arguments, const std::string& store) {
  const bool no_command = app.get_subcommands().empty();
  if (no_command) {
    // An unknown command is taken for a missing one.
    for (const std::string& argument : arguments) {
      // In "--store PATH improt x", PATH is the first word without a dash. Comparing with the
      // store already parsed skips it, so that improt is reported.
      if (!argument.starts_with("-") && argument != store) {
        return message::UnknownCommand(argument, Nearest(argument, CommandNames()));
      }
    }
    for (const std::string& extra : app.remaining(true)) {
      if (extra.starts_with("-")) {
        return message::UnknownOption(app.get_name(), extra, Nearest(extra, OptionNames(app)));
      }
    }
  }
  const CLI::App& command = ParsedCommand(app);
  const std::string name = command.get_name();
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::vector<std::string> extras = app.remaining(true);
    // Going through the arguments, not the extras, names the first leftover in the order typed:
    // for "list x --stor" that is x.
    for (const std::string& argument : arguments) {
      if (std::find(extras.begin(), extras.end(), argument) == extras.end()) continue;
      if (argument.starts_with("-")) {
        // The search for a near name leaves out the value, so --sig-fil=x is compared as
        // --sig-fil; the message still shows it whole.
        const std::string word = argument.substr(0, argument.find('='));
        return message::UnknownOption(name, argument, Nearest(word, OptionNames(command)));
      }
      return message::UnexpectedArgument(name, argument);
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    if (no_command) return message::NoCommand();
    // The name is cut out of CLI11's own wording, such as "VALUE is required". If a text does not
    // match, it drops through to the end and is shown as it is.
    const size_t end = text.find(" is required");
    if (end != std::string::npos) return message::MissingArgument(name, text.substr(0, end));
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    return message::MissingValue(text.substr(0, text.find(':')));
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    const size_t middle = text.find(" excludes ");
    if (middle != std::string::npos) {
      // 10 is the length of " excludes ": "FILE excludes --empty" splits into FILE and --empty.
      return message::NotTogether(text.substr(0, middle), text.substr(middle + 10));
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    // "N: N must be an entry number…": the check's text says it all.
    const size_t colon = text.find(": ");
    if (colon != std::string::npos) return text.substr(colon + 2);
  }
  return text;
}

// Parses the command line; nullopt when a command is to run, or what to show and the
// status to end with. CLI11's exceptions end here.
std::optional<EditFailure> ParseCommandLine(const std::vector<std::string>& arguments,
                                            EditRequest* request, std::string* printed) {
  CLI::App app("plumo-edit: create, fill, check and preview a Plumo store", "plumo-edit");
  DefineCommands(app, *request);
  // CLI11's parse of a vector takes words from its back, so it wants them reversed. `arguments`
  // keeps the typed order for ParseErrorText.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // The exceptions for help and version derive from ParseError, so their handlers have to stand
  // before its own, or --help would end as a usage error.
  try {
    app.parse(reversed);
    // An empty store in the request means that none was given, and StorePath would go on to the
    // default. Counting the option tells --store "" from its absence and refuses it.
    if (app.count("--store") > 0 && request->store.empty()) {
      return message::UsageFailure("--store needs a file name", UsageLine(app));
    }
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    // The help of the command asked about, or of the program.
    *printed = ParsedCommand(app).help();
  } catch (const CLI::CallForVersion&) {
    *printed = EditorVersion();
  } catch (const CLI::ParseError& error) {
    const std::string text = ParseErrorText(error, app, arguments, request->store);
    return message::UsageFailure(text, UsageLine(ParsedCommand(app)));
  }
  return EditFailure::HelpShown();
}

// A store named with --store wins as given. Otherwise the path is the one in the working
// directory, or the bare file name when the platform has no such path. The home store comes in for
// gui alone, and when the platform offers none, the first path stays.
std::string StorePath(const EditRequest& request, Platform& platform) {
  if (!request.store.empty()) return request.store;
  std::string here = StorePathInWorkingDirectory(platform).value_or(std::string(kStoreName));
  // A launcher on the desktop starts the page anywhere: without a store there, it keeps
  // the user's own.
  if (request.command == "gui" && platform.KindOf(here) == FileSystem::Kind::kNothing) {
    if (std::optional<std::string> home = platform.HomeStore()) return *home;
  }
  return here;
}

int Report(const EditFailure& failure, Console& console) {
  if (failure.has_text()) console.WriteError(failure.text);
  return failure.exit_status();
}

}  // namespace

int RunEditor(const std::vector<std::string>& arguments, Platform& platform, Console& console) {
  EditRequest request;
  std::string printed;
  if (auto ended = ParseCommandLine(arguments, &request, &printed)) {
    if (!printed.empty()) {
      ReplacingFile out(platform, platform.StandardOutput());
      out.Write(printed);
      const int code = out.Commit();
      // A broken pipe means that the reader stopped early, as in "--help | head", and counts as
      // done. Another failed write ends with 1.
      if (code != 0 && code != result_code::kBrokenPipe) return 1;
    }
    return Report(*ended, console);
  }
  CommandContext context(platform, console, StorePath(request, platform));
  // Nothing is read from or written in the place of anything but an ordinary file.
  if (platform.KindOf(context.store) == FileSystem::Kind::kOther) {
    return Report(message::NotAStore(context.store), console);
  }
  // This cannot be null: a successful parse had exactly one command, and its callback stored the
  // name of a row.
  const CommandRow* row = FindCommand(request.command);
  std::optional<EditFailure> failure = row->run(context, request);
  // Output is finished after a success; a command's own failure takes precedence and is reported
  // instead.
  if (!failure) failure = context.FinishOutput();
  return failure ? Report(*failure, console) : 0;
}

}  // namespace plumo
