#include "edits/store_check.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "edits/messages.h"
#include "edits/opened_store.h"
#include "edits/rules_edit.h"
#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/entry_tags.h"
#include "store/files_keys.h"
#include "store/files_settings.h"
#include "store/line_rules.h"
#include "store/path.h"
#include "store/profile_reader.h"
#include "store/profile_scanner.h"
#include "store/profile_value.h"
#include "store/rules.h"
#include "store/rules_section.h"

namespace plumo {

namespace {

using Severity = Problem::Severity;

// Lines are read this far to look into them; plumo itself reads 81 characters.
constexpr size_t kCheckLineLimit = 1024;
// Problems held back while it is not known whether lines are an entry's: past these, the
// lines are read again once it is.
constexpr size_t kMostHeldBack = 64;

constexpr std::string_view kKeys[] = {kMailClientKey, kSigFileKey, kSig2FileKey, kSigsKey, kRevKey};
enum Key { kMailClient, kSigFile, kSig2File, kSigs, kRev };
// The line where each key is first set, or 0.
using KeyLines = std::array<int64_t, std::size(kKeys)>;

class Checker {
 public:
  Checker(Platform& platform, OpenedStore& store, const std::string& directory,
          const std::function<void(const Problem&)>& report)
      : files_(platform),
        platform_(platform),
        store_(store),
        directory_(directory),
        report_(report) {}

  void Run() {
    CheckStart();
    CheckSections();
    CheckLines();
    CheckRules();
    CheckEndOfText();
    CheckSettings();
    CheckNames(store_.path, store_.path);
    for (const Leftover& leftover : files_.LeftoversOf(store_.path)) {
      Report(Severity::kWarning, 0, message::check::StoreLeftover(leftover.path));
    }
  }

  void CheckOneSetting(std::string_view key) {
    for (Key checked : {kMailClient, kSigFile, kSig2File}) {
      if (!SameKey(key, kKeys[checked])) continue;
      auto value = ReadProfileKeys(files_, store_.path, kFilesSection,
                                   {{kKeys[checked], FilesKeyLimit(kKeys[checked])}})[0];
      if (checked == kMailClient) {
        CheckMailClient(value);
      } else {
        CheckSignatureFile(checked, value);
      }
    }
  }

  // [Files] keys match without regard to case.
  static bool SameKey(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
  }

 private:
  void Report(Severity severity, int64_t line, message::Advice advice, bool entry_only = false) {
    Problem problem{severity, line, std::move(advice.what), std::move(advice.todo)};
    if (!holding_) return report_(problem);
    pending_.push_back({std::move(problem), entry_only});
  }

  // Reads up to `size` bytes at `offset` of the store as it is on disk. The store's
  // reader reads the same open file, and would go on reading where this left it: it
  // starts again from the file's start.
  std::string RawBytes(uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    int code = 0;
    std::ptrdiff_t got = 0;
    if (store_.file->Seek(offset) == 0) got = store_.file->Read(bytes.data(), size, &code);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    store_.result.Record(store_.file->Seek(0));
    store_.reader->Reopen(std::make_unique<BorrowedFile>(store_.file.get()));
    return bytes;
  }

  void CheckStart() {
    if (RawBytes(0, kByteOrderMark.size()) == kByteOrderMark) {
      Report(Severity::kWarning, 1, message::check::ByteOrderMark());
    }
  }

  void CheckSections() {
    const StoreMap& map = store_.map;
    if (!map.has_header) Report(Severity::kWarning, 0, message::check::NoHeader());
    if (map.has_header && !map.header_close) {
      Report(Severity::kError, 0, message::check::HeaderNeverClosed());
    } else if (!map.has_body) {
      Report(Severity::kError, 0, message::check::NoBody());
    }
  }

  // One read of the store. Whether the lines after a separator are an entry's or the
  // unclosed tail's is known only at the next separator or the end: they are checked
  // as the tail's, which differs from an entry's only in the cut lines it does not
  // report. From the first line that may be cut the stretch's problems are held back
  // until it is known; past kMostHeldBack of them the walk stops, passes on to the next
  // separator, and reads the stretch again from that line as what it turned out to be.
  void CheckLines() {
    TextReader& reader = *store_.reader;
    std::optional<StoreLine> again;  // where the stretch is read again from
    Tail tail_when_held;
    const auto walk = [&](const StoreLine& line) {
      const bool after_separator = line.role == LineRole::kAfterSeparator;
      if (after_separator && !holding_ && MayBeCut(line)) {
        holding_ = line;
        tail_when_held = tail_;
      }
      if (!after_separator && holding_) ReportHeld(/*entry=*/true);
      Note(line);
      if (!after_separator) {
        CheckLine(line);
        return true;
      }
      CheckAs(LineRole::kTail, line);
      if (holding_ && MayBeCut(line)) ReportLineCut(line, /*entry_only=*/true);
      if (pending_.size() <= kMostHeldBack) return true;
      again = std::exchange(holding_, std::nullopt);
      pending_.clear();
      tail_ = tail_when_held;
      return false;
    };
    const auto check = [&](const StoreLine& line) {
      Note(line);
      CheckLine(line);
      return true;
    };
    WalkStoreUnmapped(reader, kCheckLineLimit, walk);
    while (again) {
      const StoreLine from = *std::exchange(again, std::nullopt);
      if (reader.SkipPastLinesBeginningWith(kSeparator, 1) == 0) {
        WalkAgainAs(LineRole::kTail, reader, from, UINT64_MAX, kCheckLineLimit, check);
        break;
      }
      // An entry's after all: its lines from the held one, and its separator.
      WalkAgainAs(LineRole::kEntry, reader, from, reader.Tell(), kCheckLineLimit, check);
      StoreLine next;
      next.start = reader.Tell();
      next.number = last_line_ + 1;
      next.entry = separators_;
      WalkAgainAs(LineRole::kAfterSeparator, reader, next, UINT64_MAX, kCheckLineLimit, walk);
    }
    if (holding_) ReportHeld(/*entry=*/false);
    // The map was read only to entry 1: the walk completes it.
    store_.map.text_end = reader.Tell();
    store_.map.separators = separators_;
    store_.map.last_separator_end = last_separator_end_;
    EndTail();
  }

  // The lines after the last separator are the unclosed tail.
  void EndTail() {
    for (size_t key = 0; key < std::size(kKeys); ++key) {
      if (key_lines_[key] == 0) key_lines_[key] = tail_.key_lines[key];
    }
    if (tail_.first_line != 0) {
      // With no closed entry plumo takes this one, up to the end of the store.
      Report(store_.map.closed_entries() > 0 ? Severity::kError : Severity::kWarning,
             tail_.first_line, message::check::UnclosedEntry());
    }
  }

  // Reports the problems held back, those of an entry's lines alone too when `entry`.
  void ReportHeld(bool entry) {
    holding_.reset();
    for (const Held& held : pending_) {
      if (entry || !held.entry_only) report_(held.problem);
    }
    pending_.clear();
  }

  // Notes where a line lies, before it is checked.
  void Note(const StoreLine& line) {
    last_line_ = line.number;
    last_line_end_ = line.end;
    if (line.role != LineRole::kSeparator) return;
    ++separators_;
    last_separator_end_ = line.end;
    tail_ = {};
  }

  void CheckAs(LineRole role, const StoreLine& line) {
    StoreLine as = line;
    as.role = role;
    CheckLine(as);
  }

  void ReportLineCut(const StoreLine& line, bool entry_only = false) {
    Report(Severity::kWarning, line.number,
           message::check::LineCut(line.whole ? line.characters() : 0, kSignatureLineLimit),
           entry_only);
  }

  // A line has no more characters than bytes: most are not counted.
  static bool MayBeCut(const StoreLine& line) {
    return line.text.size() > kSignatureLineLimit && line.characters() > kSignatureLineLimit;
  }

  void CheckLine(const StoreLine& line) {
    const bool lf_store = store_.map.line_ends == LineEnds::kLf;
    // A section after the last separator (plumo1_2 appends [Files] there) is settings,
    // and so is what follows it: no entry of plumo's.
    if (line.role == LineRole::kTail && !tail_.settings) {
      tail_.settings = OpensSection(line);
    }
    if (line.role == LineRole::kOther || line.role == LineRole::kHeaderSection ||
        (line.role == LineRole::kTail && tail_.settings)) {
      if (line.role == LineRole::kTail) {
        NoteSetting(line, tail_.in_files, tail_.key_lines);
      } else {
        NoteSetting(line, in_files_, key_lines_);
      }
    }
    const bool in_body = line.role == LineRole::kBeforeEntries || line.role == LineRole::kEntry ||
                         line.role == LineRole::kTail;
    if (in_body && BeginsWith(line.text, kHeaderLine)) {
      Report(Severity::kWarning, line.number, message::check::HeaderAfterBody());
    }
    if (in_body && BeginsWith(line.text, kRulesLine)) {
      Report(Severity::kWarning, line.number, message::check::RulesAfterBody());
    }
    if (!lf_store && !line.no_line_feed && line.text.find('\n') != std::string_view::npos) {
      Report(Severity::kWarning, line.number, message::check::BareLineFeed());
    } else if (lf_store && line.whole && line.end - line.start == line.text.size() + 2) {
      Report(Severity::kWarning, line.number, message::check::CarriageReturnInLfStore());
    }
    if ((line.role == LineRole::kHeader || line.role == LineRole::kEntry) && MayBeCut(line)) {
      ReportLineCut(line);
    }
    // Only a separator that closes an entry carries tags; a bare one, the most, none.
    if (line.role == LineRole::kSeparator && line.entry > 0 && line.text.size() > 1) {
      CheckTagLine(line);
      for (const std::string& tag : TagsOfLine(line.text).value_or(std::vector<std::string>())) {
        entry_tags_.insert(LowerCase(tag));
      }
    }
    if (line.role == LineRole::kTail && !line.text.empty() && tail_.first_line == 0 &&
        !tail_.settings) {
      tail_.first_line = line.number;
    }
  }

  // As ClassifyProfileLine tells, without looking into the many lines that begin with
  // neither a blank nor '['.
  static bool OpensSection(const StoreLine& line) {
    const char first = line.text.empty() ? '\0' : line.text[0];
    return (first == '[' || first == ' ' || first == '\t') &&
           ClassifyProfileLine(line.text, line.whole).kind == ProfileLine::Kind::kSection;
  }

  // Notes the line of each [Files] key in `key_lines`, the first time it is set;
  // `in_files` tells whether the last section was [Files].
  void NoteSetting(const StoreLine& line, bool& in_files, KeyLines& key_lines) {
    ProfileLine profile = ClassifyProfileLine(line.text, line.whole);
    if (profile.kind == ProfileLine::Kind::kSection) {
      in_files = EqualsIgnoringCase(profile.name, kFilesSection);
    } else if (in_files && profile.kind == ProfileLine::Kind::kKey) {
      for (size_t key = 0; key < std::size(kKeys); ++key) {
        if (EqualsIgnoringCase(profile.name, kKeys[key]) && key_lines[key] == 0) {
          key_lines[key] = line.number;
        }
      }
    }
  }

  void CheckTagLine(const StoreLine& line) {
    switch (FaultOfTagLine(line.text)) {
      case TagLineFault::kNone:
        return;
      case TagLineFault::kMalformed:
        return Report(Severity::kWarning, line.number, message::check::TagLineMalformed());
      case TagLineFault::kCut:
        return Report(Severity::kWarning, line.number,
                      message::check::TagLineCut(kSignatureLineLimit));
    }
  }

  // The rules that plumo --print would read, each line as it reads them; a tag is
  // carried when any closed entry carries it.
  void CheckRules() {
    RulesSpan span;
    if (FindRules(store_, &span) || !span.found) return;
    TextReader& reader = *store_.reader;
    reader.Seek(span.lines);
    std::string line;
    for (int64_t number = span.first_line; reader.Tell() < span.end && !reader.AtEnd(); ++number) {
      reader.ReadLine(kRuleLineLimit, &line);
      const RuleLine parsed = ParseRuleLine(line, number);
      if (parsed.error) {
        Report(Severity::kError, number,
               message::check::RuleBroken(message::RuleFault(*parsed.error)));
      } else if (parsed.rule) {
        for (const auto* tags : {&parsed.rule->filter.required, &parsed.rule->filter.excluded}) {
          for (const std::string& tag : *tags) {
            if (!entry_tags_.contains(LowerCase(tag))) {
              Report(Severity::kWarning, number, message::check::RuleTagUnknown(tag));
            }
          }
        }
      }
    }
  }

  static std::string LowerCase(std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  }

  void CheckEndOfText() {
    std::string at_end = RawBytes(store_.map.text_end, 2);
    if (at_end.size() == 2 && at_end[0] == '\x1A') {
      int64_t line = store_.map.text_end == last_line_end_ ? last_line_ + 1 : last_line_;
      Report(Severity::kError, line, message::check::EndOfTextByte());
    }
  }

  int64_t KeyLine(Key key) const { return key_lines_[key]; }

  std::string Resolve(const std::string& name) const {
    return files_.IsAbsolute(name) ? name : JoinPath(directory_, name, files_.PathSeparator());
  }

  bool LooksLikeWindowsPath(const std::string& value) const {
    return files_.PathSeparator() == '/' && value.size() >= 3 && value[1] == ':' &&
           value[2] == '\\';
  }

  void CheckSettings() {
    std::vector<ProfileKey> keys;
    for (std::string_view key : kKeys) keys.push_back({key, FilesKeyLimit(key)});
    auto values = ReadProfileKeys(files_, store_.path, kFilesSection, keys);
    bool any = false;
    for (const auto& value : values) any = any || value.has_value();
    if (!any) {
      Report(Severity::kError, 0, message::check::NoFilesSection());
      return;
    }
    CheckSigs(values[kSigs]);
    CheckMailClient(values[kMailClient]);
    CheckSignatureFile(kSigFile, values[kSigFile]);
    CheckSignatureFile(kSig2File, values[kSig2File]);
  }

  void CheckSigs(const std::optional<std::string>& value) {
    const int64_t closed = store_.map.closed_entries();
    if (store_.map.has_body && closed == 0) {
      Report(Severity::kWarning, 0, message::check::NoEntries());
    }
    if (!value) {
      Report(Severity::kWarning, 0, message::check::SigsMissing(closed));
      return;
    }
    const int32_t sigs = ParseProfileInteger(*value, -1);
    if (sigs == closed) return;
    const int64_t drawn = std::max<int64_t>(sigs, 1);
    if (sigs >= 0 && drawn < closed) {
      Report(Severity::kError, KeyLine(kSigs),
             message::check::SigsTooSmall(sigs, closed, closed - drawn));
    } else {
      Report(Severity::kWarning, KeyLine(kSigs), message::check::SigsWrong(*value, closed));
    }
  }

  void CheckMailClient(const std::optional<std::string>& value) {
    const int64_t line = KeyLine(kMailClient);
    if (!value) {
      Report(Severity::kError, line, message::check::MailClientUnset(FilesSettings{}.mail_client));
    } else if (value->empty()) {
      Report(Severity::kNote, line, message::check::MailClientEmpty());
    } else if (LooksLikeWindowsPath(*value)) {
      Report(Severity::kError, line, message::check::WindowsPath(kKeys[kMailClient], *value));
    } else if (!platform_.CanStart(*value, directory_)) {
      Report(Severity::kError, line, message::check::MailClientNotFound(*value));
    }
  }

  void CheckSignatureFile(Key key, const std::optional<std::string>& value) {
    const int64_t line = KeyLine(key);
    const std::string_view name = kKeys[key];
    if (!value && key == kSigFile) {
      Report(Severity::kError, line, message::check::SigFileUnset(FilesSettings{}.sig_file));
      return;
    }
    if (!value || value->empty()) {
      if (key == kSigFile) Report(Severity::kWarning, line, message::check::SigFileEmpty());
      return;
    }
    if (LooksLikeWindowsPath(*value)) {
      Report(Severity::kError, line, message::check::WindowsPath(name, *value));
      return;
    }
    const std::string path = Resolve(*value);
    // Never opened for reading: a watcher would take that for a mail client's read.
    const int refused = TryAsPlumoWrites(path);
    if (refused == result_code::kPathNotFound) {
      Report(Severity::kError, line, message::check::DirectoryMissing(name, *value));
    } else if (NameOneFile(files_, path, store_.path)) {
      Report(Severity::kError, line, message::check::SignatureFileIsStore(name, *value));
    } else if (refused) {
      Report(Severity::kError, line, message::check::SignatureFileRefused(name, *value, refused));
    } else {
      CheckNames(path, *value, line);
    }
    for (const Leftover& leftover : files_.LeftoversOf(path)) {
      Report(Severity::kWarning, line, message::check::SignatureLeftover(leftover.path));
    }
  }

  // A file is replaced, never rewritten: a file of several names keeps its old content
  // under the others.
  void CheckNames(const std::string& path, const std::string& shown, int64_t line = 0) {
    std::optional<FileIdentity> identity = files_.IdentityOf(path);
    if (identity && identity->names > 1) {
      Report(Severity::kWarning, line, message::check::HardLinked(shown, identity->names));
    }
  }

  // Starts the new content of `path` as plumo does, and drops it: what plumo would meet
  // (a directory, a write-protected file, a file that cannot be replaced), with nothing
  // written. Returns its failure, or 0.
  int TryAsPlumoWrites(const std::string& path) {
    ReplacingFile probe(files_, path, Placement::kBesideTargetOrInPlace);
    const int code = probe.failure();
    probe.Discard();
    return code;
  }

  FileSystem& files_;
  Platform& platform_;
  OpenedStore& store_;
  const std::string& directory_;
  const std::function<void(const Problem&)>& report_;
  KeyLines key_lines_ = {};
  bool in_files_ = false;
  // What the lines after the last separator so far tell, if they are the unclosed tail.
  struct Tail {
    bool settings = false;  // a section began in it
    bool in_files = false;
    int64_t first_line = 0;  // its first line with text, before any section
    KeyLines key_lines = {};
  } tail_;
  std::set<std::string> entry_tags_;  // in lower case
  int64_t last_line_ = 0;
  uint64_t last_line_end_ = 0;
  int64_t separators_ = 0;
  // The problems of the lines after a separator from the first one that may be cut, while
  // whose lines they are is not known: that line, and the problems with whether they are
  // an entry's alone.
  std::optional<StoreLine> holding_;
  struct Held {
    Problem problem;
    bool entry_only = false;
  };
  std::vector<Held> pending_;
  uint64_t last_separator_end_ = 0;
};

}  // namespace

std::optional<EditFailure> CheckSetting(Platform& platform, const std::string& path,
                                        const std::string& directory, std::string_view key,
                                        const std::function<void(const Problem&)>& report) {
  OpenedStore store;
  if (auto failure = OpenStore(platform, path, &store)) return failure;
  Checker(platform, store, directory, report).CheckOneSetting(key);
  if (int code = store.result.Examine()) return message::ReadFailed(path, code);
  return std::nullopt;
}

std::optional<EditFailure> CheckStore(Platform& platform, const std::string& path,
                                      const std::string& directory,
                                      const std::function<void(const Problem&)>& report) {
  OpenedStore store;
  if (auto failure = OpenStore(platform, path, &store, Mapping::kToFirstEntry)) return failure;
  Checker(platform, store, directory, report).Run();
  if (int code = store.result.Examine()) return message::ReadFailed(path, code);
  return std::nullopt;
}

}  // namespace plumo
