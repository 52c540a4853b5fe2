#include "editor/editor_run.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

#include "command_line/command_line.h"
#include "editor/command_help.h"
#include "editor/entry_edit.h"
#include "editor/entry_text.h"
#include "editor/fortune_format.h"
#include "editor/input_lines.h"
#include "editor/messages.h"
#include "editor/preview.h"
#include "editor/store_check.h"
#include "editor/store_rewrite.h"
#include "platform/result_codes.h"
#include "store/files_settings.h"
#include "store/path.h"
#include "store/product.h"
#include "store/profile_reader.h"
#include "store/profile_writer.h"
#include "store/text_writer.h"

namespace plumo {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr std::string_view kStandardInput = "-";

// Lines of a listing are cut here, far beyond the 81 characters plumo keeps.
constexpr size_t kListLineLimit = 256;

// What the command line asked for.
struct EditRequest {
  std::string store;
  std::string command;
  std::string mail_client, sig_file, sig2_file;
  bool lf = false;
  int64_t number = 0;
  std::string file;
  std::string key, value;
  std::vector<std::string> files;
};

// A reader that stopped reading (`plumo-edit list | head -1`) is no failure: it wants
// no more, so the command stops writing and ends as done.
int OutputCode(int code) { return code == result_code::kBrokenPipe ? 0 : code; }

// Standard output, buffered; keeps its first failure.
class Printer {
 public:
  explicit Printer(FileSystem& files) : file_(files.StandardOutput()) {}
  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024) Flush();
  }
  void Line(std::string_view text) {
    Write(text);
    Write("\n");
  }
  int Close() {
    Flush();
    int close_code = file_->Close();
    return OutputCode(code_ != 0 ? code_ : close_code);
  }

 private:
  void Flush() {
    if (code_ == 0 && !buffer_.empty()) code_ = file_->Write(buffer_);
    buffer_.clear();
  }
  std::unique_ptr<File> file_;
  std::string buffer_;
  int code_ = 0;
};

class Editor {
 public:
  Editor(const EditRequest& request, Platform& platform, Console& console)
      : request_(request), platform_(platform), console_(console) {}

  int Run() {
    store_ = StorePath();
    const std::string& command = request_.command;
    if (command == "init") return Init();
    if (auto failure = RequireStore()) return Fail(*failure);
    if (command == "list") return List();
    if (command == "show") return Show();
    if (command == "add") return Add();
    if (command == "replace") return Replace();
    if (command == "remove") return Finish(RemoveEntry(platform_, store_, request_.number));
    if (command == "edit") return Edit();
    if (command == "header") return Header();
    if (command == "get") return Get();
    if (command == "set") return Set();
    if (command == "import") return Import();
    if (command == "export") return Export();
    if (command == "check") return Check();
    if (command == "preview") return Preview();
    return Fail(message::Usage("unknown command " + command));
  }

 private:
  int Fail(const std::string& text) {
    console_.WriteError(text);
    return kFailed;
  }
  int Finish(const std::optional<std::string>& failure) { return failure ? Fail(*failure) : 0; }
  int FinishOutput(Printer& out) {
    if (int code = out.Close()) return Fail(message::OutputFailed(code));
    return 0;
  }

  std::string StorePath() {
    if (!request_.store.empty()) return request_.store;
    return StorePathInWorkingDirectory(platform_).value_or(std::string(kStoreName));
  }

  // The directory plumo runs in for this store, where relative names start.
  std::string StoreDirectory() {
    size_t separator = store_.find_last_of(platform_.PathSeparator() == '/' ? "/" : "/\\");
    if (separator == std::string::npos) return platform_.WorkingDirectory().value_or(".");
    if (separator == 0) return store_.substr(0, 1);
    return store_.substr(0, separator);
  }

  std::optional<std::string> RequireStore() {
    int code = 0;
    std::unique_ptr<File> file = platform_.OpenForReading(store_, &code);
    if (file) {
      file->Close();
      return std::nullopt;
    }
    if (code == result_code::kFileNotFound || code == result_code::kPathNotFound) {
      return message::StoreNotFound(store_);
    }
    return message::ReadFailed(store_, code);
  }

  static bool IsOneLine(const std::string& value) {
    return value.find_first_of("\r\n\x1A") == std::string::npos;
  }

  int Init() {
    for (const auto& [key, value] :
         {std::pair<std::string_view, const std::string&>{"MailClient", request_.mail_client},
          {"SigFile", request_.sig_file},
          {"Sig2File", request_.sig2_file}}) {
      if (!IsOneLine(value)) return Fail(message::ValueRefused(key));
    }
    NewStore settings{request_.mail_client, request_.sig_file, request_.sig2_file,
                      request_.lf ? LineEnds::kLf : LineEnds::kCrLf};
    if (auto failure = InitStore(platform_, store_, settings)) return Fail(*failure);
    if (request_.mail_client.empty())
      console_.WriteError(message::InitNote("MailClient", "PROGRAM"));
    if (request_.sig_file.empty()) console_.WriteError(message::InitNote("SigFile", "PATH"));
    return 0;
  }

  // The lines given in FILE, or on standard input. Returns false after telling why not.
  bool ReadGivenLines(const std::string& name, EntryLines* lines, std::string* source) {
    std::unique_ptr<File> file;
    if (name.empty() || name == kStandardInput) {
      *source = "standard input";
      file = console_.StandardInput();
    } else {
      *source = name;
      int code = 0;
      file = platform_.OpenForReading(name, &code);
      if (!file) {
        Fail(message::InputUnreadable(name, code));
        return false;
      }
    }
    InputLines input(file.get());
    std::string line;
    while (input.Next(&line)) lines->push_back(line);
    file->Close();
    if (input.failure()) {
      Fail(message::InputUnreadable(*source, input.failure()));
      return false;
    }
    return true;
  }

  // Reads and judges the text for an entry or a header; false after telling why not.
  bool ReadAcceptedLines(TextKind kind, EntryLines* lines) {
    const std::string& file = request_.file;
    if ((file.empty() || file == kStandardInput) && console_.StandardInputIsTerminal()) {
      console_.WriteError(
          message::TypeText(kind == TextKind::kHeader ? "header" : "entry", kEndOfInputKeys));
    }
    std::string source;
    if (!ReadGivenLines(request_.file, lines, &source)) return false;
    TextVerdict verdict = JudgeLines(*lines, 1, kind);
    if (verdict.refusal) {
      Fail(message::InputRefused(source, *verdict.refusal));
      return false;
    }
    for (const std::string& warning : verdict.warnings) {
      console_.WriteError(message::InputWarning(source, warning));
    }
    return true;
  }

  int Add() {
    EntryLines lines;
    if (!ReadAcceptedLines(TextKind::kEntry, &lines)) return kFailed;
    return Finish(AddEntry(platform_, store_, lines));
  }

  int Replace() {
    EntryLines lines;
    if (!ReadAcceptedLines(TextKind::kEntry, &lines)) return kFailed;
    return Finish(ReplaceEntry(platform_, store_, request_.number, lines));
  }

  // Copies bytes [from, to) of the open store to standard output.
  int PrintRange(OpenedStore& store, uint64_t from, uint64_t to) {
    Printer out(platform_);
    if (int code = store.file->Seek(from)) return Fail(message::ReadFailed(store_, code));
    char chunk[64 * 1024];
    for (uint64_t left = to - from; left > 0;) {
      int code = 0;
      std::ptrdiff_t got = store.file->Read(
          chunk, static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk)), &code);
      if (got < 0) return Fail(message::ReadFailed(store_, code));
      if (got == 0) break;
      out.Write(std::string_view(chunk, static_cast<size_t>(got)));
      left -= static_cast<uint64_t>(got);
    }
    return FinishOutput(out);
  }

  bool OpenMapped(OpenedStore* store, bool need_body = true) {
    if (auto failure = OpenStore(platform_, store_, store)) {
      Fail(*failure);
      return false;
    }
    if (need_body && !store->map.has_body) {
      Fail(message::NoBody(store_));
      return false;
    }
    return true;
  }

  bool FindClosed(OpenedStore& store, int64_t number, EntrySpan* span) {
    std::optional<EntrySpan> found = FindEntry(*store.reader, store.map, number);
    if (!found) {
      Fail(message::NoSuchEntry(store_, number, store.map.closed_entries()));
      return false;
    }
    *span = *found;
    return true;
  }

  int Show() {
    OpenedStore store;
    EntrySpan span;
    if (!OpenMapped(&store) || !FindClosed(store, request_.number, &span)) return kFailed;
    return PrintRange(store, span.begin, span.separator);
  }

  int List() {
    OpenedStore store;
    if (!OpenMapped(&store)) return kFailed;
    const int64_t closed = store.map.closed_entries();
    const int32_t sigs = ReadFilesSettings(platform_, store_).sigs;
    // As plumo draws: among the first Sigs entries while Sigs leads to a closed one.
    const int64_t drawn = sigs >= 0 && sigs <= closed ? std::max<int64_t>(sigs, 1) : closed;
    const std::string flag = "\t(never drawn: Sigs is " + std::to_string(sigs) + ")";
    Printer out(platform_);
    int64_t listed = 0;
    auto print = [&](int64_t entry, std::string_view first_line) {
      out.Write(std::to_string(entry));
      out.Write("\t");
      out.Write(first_line);
      if (entry > drawn) out.Write(flag);
      out.Write("\n");
      listed = entry;
    };
    WalkStore(*store.reader, store.map, kListLineLimit, [&](const StoreLine& line) {
      if (line.role == LineRole::kEntry && line.entry > listed) print(line.entry, line.text);
      // An entry without lines is seen only at its separator.
      if (line.role == LineRole::kSeparator && line.entry > listed) print(line.entry, "");
      return true;
    });
    if (int code = store.result.Examine()) return Fail(message::ReadFailed(store_, code));
    return FinishOutput(out);
  }

  int Header() {
    const bool print = request_.file.empty() && console_.StandardInputIsTerminal();
    if (!print) {
      EntryLines lines;
      if (!ReadAcceptedLines(TextKind::kHeader, &lines)) return kFailed;
      return Finish(ReplaceHeader(platform_, store_, lines));
    }
    OpenedStore store;
    if (!OpenMapped(&store, false)) return kFailed;
    if (!store.map.has_header) return 0;
    const StoreMap& map = store.map;
    return PrintRange(store, map.header_block, map.header_close.value_or(map.text_end));
  }

  int Get() {
    auto values = ReadProfileStrings(platform_, store_, kFilesSection, {request_.key});
    if (!values[0]) return Fail(message::KeyNotSet(request_.key, store_));
    Printer out(platform_);
    out.Line(*values[0]);
    return FinishOutput(out);
  }

  int Set() {
    // A key that could read as a section, a comment or another key is no key.
    const std::string& key = request_.key;
    if (key.empty() || !IsOneLine(key) || key.find_first_of("=[];") != std::string::npos ||
        key.front() == ' ' || key.back() == ' ') {
      return Fail(message::KeyRefused(key));
    }
    if (!IsOneLine(request_.value)) return Fail(message::ValueRefused(key));
    if (int code =
            WriteProfileString(platform_, store_, kFilesSection, request_.key, request_.value)) {
      return Fail(message::WriteFailed(store_, code));
    }
    return 0;
  }

  int Import() {
    ImportReport report;
    EntrySource source = [&](const EntrySink& sink) -> std::optional<std::string> {
      for (const std::string& name : request_.files) {
        std::unique_ptr<File> file;
        std::string shown = name;
        if (name == kStandardInput) {
          file = console_.StandardInput();
          shown = "standard input";
        } else {
          int code = 0;
          file = platform_.OpenForReading(name, &code);
          if (!file) return message::InputUnreadable(name, code);
        }
        int code = ReadFortuneEntries(file.get(), shown, sink, &report);
        file->Close();
        if (code != 0) return message::InputUnreadable(shown, code);
      }
      return std::nullopt;
    };
    if (auto failure = AppendEntries(platform_, store_, source)) return Fail(*failure);
    for (const std::string& note : report.notes) console_.WriteError(note + "\n");
    console_.WriteError(message::ImportSummary(report.added, report.skipped));
    return 0;
  }

  int Export() {
    OpenedStore store;
    if (!OpenMapped(&store)) return kFailed;
    PendingResult output_result;
    TextWriter out(platform_.StandardOutput(), &output_result);
    int64_t ambiguous = ExportFortunes(*store.reader, store.map, out);
    out.Close();
    if (int code = store.result.Examine()) return Fail(message::ReadFailed(store_, code));
    if (int code = OutputCode(output_result.Examine())) return Fail(message::OutputFailed(code));
    if (ambiguous > 0) console_.WriteError(message::ExportAmbiguous(ambiguous));
    return 0;
  }

  int Check() {
    Printer out(platform_);
    int64_t errors = 0;
    int64_t warnings = 0;
    auto report = [&](const Problem& problem) {
      const bool error = problem.severity == Problem::Severity::kError;
      ++(error ? errors : warnings);
      out.Write(store_);
      if (problem.line > 0) out.Write(":" + std::to_string(problem.line));
      out.Write(error ? ": error: " : ": warning: ");
      out.Line(problem.what);
      out.Write("    ");
      out.Line(problem.todo);
    };
    if (auto failure = CheckStore(platform_, console_, store_, StoreDirectory(), report)) {
      return Fail(*failure);
    }
    if (errors + warnings > 0) out.Write(message::CheckSummary(errors, warnings));
    if (int status = FinishOutput(out)) return status;
    return errors + warnings > 0 ? kFailed : 0;
  }

  int Preview() {
    std::optional<int64_t> entry;
    if (request_.number > 0) entry = request_.number;
    return Finish(PreviewSignature(platform_, store_, entry, platform_.TimeOfDay()));
  }

  // The editor command: VISUAL, else EDITOR, else the system's, split on blanks.
  std::vector<std::string> EditorCommand() {
    std::string command;
    for (const char* name : {"VISUAL", "EDITOR"}) {
      std::optional<std::string> value = console_.Environment(name);
      if (value && value->find_first_not_of(" \t") != std::string::npos) {
        command = *value;
        break;
      }
    }
    if (command.empty()) command = console_.DefaultEditor();
    std::vector<std::string> argv;
    std::istringstream words(command);
    for (std::string word; words >> word;) argv.push_back(word);
    return argv;
  }

  // The entry's bytes as stored, or nullopt after telling why not.
  std::optional<std::string> EntryBytes(int64_t number) {
    OpenedStore store;
    EntrySpan span;
    if (!OpenMapped(&store) || !FindClosed(store, number, &span)) return std::nullopt;
    std::string bytes(span.separator - span.begin, '\0');
    int code = store.file->Seek(span.begin);
    std::ptrdiff_t got = 0;
    size_t done = 0;
    while (code == 0 && done < bytes.size() &&
           (got = store.file->Read(bytes.data() + done, bytes.size() - done, &code)) > 0) {
      done += static_cast<size_t>(got);
    }
    if (code != 0 || done < bytes.size()) {
      Fail(message::ReadFailed(store_, code ? code : result_code::kDiskRead));
      return std::nullopt;
    }
    return bytes;
  }

  int Edit() {
    const int64_t number = request_.number;
    std::optional<std::string> original = EntryBytes(number);
    if (!original) return kFailed;
    Replacement scratch;  // never put in place: the user's editor works on it
    int code = 0;
    std::unique_ptr<File> temp =
        platform_.CreateBeside(store_ + ".entry", Placement::kBesideName, &scratch, &code);
    if (!temp) return Fail(message::WriteFailed(store_, code));
    const std::string temp_path = scratch.temp_path;
    code = temp->Write(*original);
    int close_code = temp->Close();
    if (code == 0) code = close_code;
    if (code != 0) {
      platform_.Remove(temp_path);
      return Fail(message::WriteFailed(store_, code));
    }
    std::vector<std::string> argv = EditorCommand();
    const std::string editor = argv.empty() ? std::string() : argv[0];
    argv.push_back(temp_path);
    int status = console_.RunAndWait(argv);
    if (status < 0) {
      platform_.Remove(temp_path);
      return Fail(message::EditorNotStarted(editor));
    }
    if (status != 0) return Fail(message::EditorFailed(editor, status, temp_path));
    EntryLines lines;
    std::string source;
    if (!ReadGivenLines(temp_path, &lines, &source)) return kFailed;
    if (lines == SplitInputLines(*original)) {
      platform_.Remove(temp_path);
      console_.WriteError(message::EditUnchanged(number));
      return 0;
    }
    TextVerdict verdict = JudgeLines(lines, 1, TextKind::kEntry);
    if (verdict.refusal) return Fail(message::EditRefused(*verdict.refusal, temp_path));
    for (const std::string& warning : verdict.warnings) {
      console_.WriteError(message::InputWarning(temp_path, warning));
    }
    // The store may have changed while the editor ran: only the same entry is replaced.
    std::optional<std::string> now = EntryBytes(number);
    if (!now || *now != *original) return Fail(message::EditConflict(store_, temp_path));
    if (auto failure = ReplaceEntry(platform_, store_, number, lines)) return Fail(*failure);
    platform_.Remove(temp_path);
    return 0;
  }

  const EditRequest& request_;
  Platform& platform_;
  Console& console_;
  std::string store_;
};

std::string EditorVersion() { return VersionText("plumo-edit", kProductVersion, kCopyrightNotice); }

const CLI::Validator kEntryNumber(
    [](const std::string& text) -> std::string {
      bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      if (digits && text.find_first_not_of('0') != std::string::npos && text.size() <= 18)
        return {};
      return "N must be an entry number, 1 or more, not " + text;
    },
    "N");

// The command line, as CLI11 defines and parses it.
void DefineCommands(CLI::App& app, EditRequest& request) {
  UseCommandHelp(app);
  app.set_version_flag("--version", EditorVersion(), "Show the version and exit");
  app.add_option("--store", request.store,
                 "The store to work on (default: Plumo.ini in the working directory)")
      ->type_name("FILE");
  app.require_subcommand(1);
  app.fallthrough();
  // A value such as /home/ada/.signature is a value, on Windows too.
  app.allow_windows_style_options(false);
  auto command = [&app, &request](const char* name, const char* description) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->callback([&request, name] { request.command = name; });
    return sub;
  };
  auto entry_number = [&request](CLI::App* sub) {
    sub->add_option("N", request.number, "Entry number, from 1, as 'list' shows it")
        ->required()
        ->check(kEntryNumber);
  };
  auto input_file = [&request](CLI::App* sub, const char* what) {
    sub->add_option("FILE", request.file, what)->type_name("FILE");
  };

  CLI::App* init = command("init", "Start a new store with no entries");
  init->add_option("--mail-client", request.mail_client, "The program plumo starts")
      ->type_name("CMD");
  init->add_option("--sig-file", request.sig_file, "The signature file plumo writes first")
      ->type_name("PATH");
  init->add_option("--sig2-file", request.sig2_file,
                   "A second signature file (default: standard output)")
      ->type_name("PATH");
  init->add_flag("--lf", request.lf, "LF line ends instead of CR LF");

  command("list", "Every entry's number and first line; marks entries plumo never draws");
  entry_number(command("show", "Entry N's lines, as stored"));
  input_file(command("add", "A new last entry from FILE, or from standard input"),
             "The entry's lines; \"-\" or none: standard input");
  CLI::App* replace = command("replace", "Replace entry N's lines");
  entry_number(replace);
  input_file(replace, "The new lines; \"-\" or none: standard input");
  entry_number(command("remove", "Remove entry N"));
  entry_number(command("edit", "Edit entry N in $VISUAL, else $EDITOR, else the system's editor"));
  input_file(command("header", "Replace the header; prints it when no FILE is given on a terminal"),
             "The header's lines; \"-\": standard input");
  command("get", "Print a [Files] key")->add_option("KEY", request.key, "The key")->required();
  CLI::App* set = command("set", "Set a [Files] key");
  set->add_option("KEY", request.key, "The key")->required();
  set->add_option("VALUE", request.value, "Its new value")->required();
  command("import", "Add the entries of fortune files (entries separated by % lines)")
      ->add_option("FILE", request.files, "Fortune files; \"-\": standard input")
      ->required();
  command("export", "Every entry to standard output in fortune format");
  command("check", "Report every problem; exit status 1 when there is one");
  command("preview", "Print the signature plumo would write, writing no file")
      ->add_option("N", request.number, "The entry (default: one drawn as plumo draws)")
      ->check(kEntryNumber);
}

}  // namespace

int RunEditor(const std::vector<std::string>& arguments, Platform& platform, Console& console) {
  EditRequest request;
  CLI::App app("plumo-edit: create, fill, check and preview a Plumo store", "plumo-edit");
  DefineCommands(app, request);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    Printer out(platform);
    // The help of the command asked about, or of the program.
    const CLI::App* asked = &app;
    for (const CLI::App* sub : app.get_subcommands()) asked = sub;
    out.Write(asked->help());
    return out.Close() == 0 ? 0 : kFailed;
  } catch (const CLI::CallForVersion&) {
    Printer out(platform);
    out.Write(EditorVersion());
    return out.Close() == 0 ? 0 : kFailed;
  } catch (const CLI::ParseError& error) {
    std::string text = error.what();
    // An unknown command is taken for a missing one.
    if (app.get_subcommands().empty()) {
      for (const std::string& argument : arguments) {
        if (!argument.starts_with("-") && argument != request.store) {
          text = "unknown command " + argument;
          break;
        }
      }
    }
    console.WriteError(message::Usage(text));
    return kUsage;
  }
  return Editor(request, platform, console).Run();
}

}  // namespace plumo
