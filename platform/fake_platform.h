#ifndef PLUMO_PLATFORM_FAKE_PLATFORM_H_
#define PLUMO_PLATFORM_FAKE_PLATFORM_H_

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/launch_plan.h"
#include "platform/platform.h"

namespace plumo {

// The bytes of a shortcut file as FakePlatform writes and reads them.
std::string FakeShortcutBytes(const Shortcut& shortcut);

// A platform in memory for tests: files are strings, every failure can be injected,
// and messages and starts are recorded.
class FakePlatform : public Platform {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageStyle style;
  };

  std::string working_directory = "/home/user";
  std::string line_end = "\n";  // LineEnd's answer: a Windows test sets "\r\n"
  std::map<std::string, std::string> files;
  std::set<std::string> directories;  // names that exist but are no files
  // Directories that are gone: nothing in them opens, is created or is watched.
  std::set<std::string> missing_directories;
  // Symbolic links: name to target. Every call follows them but CreateBeside with
  // Placement::kBesideName, whose Replace puts a file in the link's place.
  std::map<std::string, std::string> links;
  // Files that are no regular files (devices, FIFOs): what is written to one goes to
  // `files`, in place.
  std::set<std::string> devices;
  // Files without any write permission, which CreateBeside refuses with 5.
  std::set<std::string> write_protected;
  // Final targets that belong to another user, for OwnedByThisUser.
  std::set<std::string> foreign_owned;
  // Identities by final target; any other file has one of its own, from its name.
  std::map<std::string, FileIdentity> identities;

  // Seconds since the last write of a file, for LeftoversOf; any other file is new.
  std::map<std::string, int64_t> file_ages;

  std::map<std::string, int> open_failures;    // path: code of OpenForReading
  std::map<std::string, int> create_failures;  // path: code of Create and CreateBeside
  std::map<std::string, int> write_failures;   // path: code of every Write
  std::map<std::string, int> replace_failures;
  std::map<std::string, int> add_name_failures;  // new name: code of AddName
  std::map<std::string, int> close_failures;     // path: code of closing a file from CreateBeside
  // After this many bytes of a path have been read, reads fail with code 100.
  std::map<std::string, size_t> read_failures_after;
  // The most one read returns, to cross every buffer boundary.
  size_t read_piece_size = SIZE_MAX;
  size_t bytes_read = 0;  // by every file, in all

  // Called with each path before it is opened for reading, to change the files meanwhile.
  std::function<void(const std::string&)> before_open;
  // Called with each replacement before Replace puts it in place.
  std::function<void(const Replacement&)> before_replace;

  std::vector<ClockReading> clock_readings = {{12, 0, 0, 0}};  // the last one repeats
  bool start_succeeds = true;
  std::set<std::string> startable;             // mail clients CanStart accepts, besides URLs
  std::map<std::string, std::string> on_path;  // ProgramOnPath's answers, by name
  std::optional<std::string> home_store;
  std::vector<std::string> made_directories;  // every path given to MakeDirectory, in order
  bool standard_output_attached = true;
  int standard_output_failure = 0;  // code of every write to standard output

  // What OpenInBrowser reports: empty for a browser that opened the page.
  std::string browser_failure;
  std::vector<std::string> opened_in_browser;
  // Private files live in `files` under this folder, while they are held.
  std::string private_folder = "/run/user/1000";
  int private_file_failure = 0;  // code of every CreatePrivateFile

  // Programs StartOnItsOwn can start, by the path or name it is given: what each does
  // when started, with its arguments; its exit status, or nullopt for one that runs on.
  // Any other program is not there (code 2).
  using ProgramRun =
      std::function<std::optional<int>(FakePlatform&, const std::vector<std::string>& arguments)>;
  std::map<std::string, ProgramRun> programs;
  std::vector<std::vector<std::string>> started_on_own;  // each one's arguments, in order
  std::string program_folder = "/usr/bin";    // where SiblingProgram looks, among `programs`
  std::optional<std::string> startup_folder;  // StartupFolder's answer

  std::vector<Message> messages;
  std::vector<std::string> started;
  std::string standard_output;
  bool standard_error_attached = true;
  std::string standard_error;               // what WriteStandardError wrote, not ShowMessage's copy
  std::vector<std::string> opened;          // every path opened for reading, in order
  std::vector<std::string> replaced;        // every target Replace put a new file in place of
  std::vector<std::string> created_beside;  // every path CreateBeside started new content for
  std::vector<std::string> removed;         // every path given to Remove, in order

  // Writers' locks, by final target: how many more tries find each one held by another
  // program (-1: for ever).
  std::map<std::string, int> locks_held_elsewhere;
  std::map<std::string, int> lock_failures;  // final target: code of every TryLockWriters
  int locks_held = 0;                        // by this program, now
  // Saved rounds' locks, by final target, as for the writers' locks; a try that finds one
  // held waits (pauses) its whole time first. A lock this program holds is held for its
  // other tries too, as an open file description lock is.
  std::map<std::string, int> round_locks_held_elsewhere;
  std::map<std::string, int> round_lock_failures;  // final target: code of every TryLockRound
  std::set<std::string> round_locked;              // final targets locked by this program, now
  // Each Replace with an access_of: its target and the file whose access it took.
  std::map<std::string, std::string> access_taken_from;
  int pauses = 0;                         // milliseconds waited, in all
  std::vector<bool> replaced_under_lock;  // for each Replace, whether a lock was held

  // What the watcher's Wait reports, in order: each step when the clock reaches `at`
  // (milliseconds), after its `action`, which may change the files. With no step left,
  // Wait reports kStop. As inotify does, it reports only names being watched, one event
  // of a kind and path until it is taken; after an action it reports kLost for a name
  // whose directory went missing (and watches it no more), and kChange for a name
  // watched for reads that leads to another file now.
  struct WatchStep {
    int64_t at = 0;
    WatchEvent event;
    std::function<void(FakePlatform&)> action;
  };
  std::vector<WatchStep> watch_script;
  std::set<std::string> watchers_running;  // by the store's final target, in other processes too
  // Watchers of watchers_running that no stop request reaches: StopWatcher's code and the
  // process id it names.
  std::map<std::string, std::pair<int, int64_t>> watchers_unreached;
  int start_watcher_failure = 0;             // code of every StartWatcher
  int watch_reads_failure = 0;               // code of every WatchReads
  int64_t watch_clock = 0;                   // the watcher's Now
  std::vector<std::string> watched_reads;    // every path given to WatchReads
  std::vector<std::string> watched_changes;  // every path given to WatchChanges
  std::vector<std::string> forgotten;        // every path given to Forget
  std::vector<std::string> entered;          // every directory EnterDirectoryOf entered
  int enter_directory_failure = 0;           // code of every EnterDirectoryOf that entered
  std::vector<int64_t> waits;                // what each Wait was given
  std::vector<std::string> notes;

  // What HandleShutdown was given, while its value is held; a test calls it as the
  // system would on Ctrl+C.
  std::function<void()> shutdown_request;

  // Empty: every loopback peer is this user's; else why LoopbackPeerIsThisUser refuses.
  std::string foreign_peer_reason;
  std::vector<uintptr_t> peers_checked;  // every socket given to LoopbackPeerIsThisUser

  // Where `path` leads through `links`, spelt as the system reads it.
  std::string FinalTarget(const std::string& path) const;
  // Whether `directory` is there: a directory named in `directories`, the working
  // directory or one above it, or one that holds a file, a directory or a link.
  bool DirectoryExists(const std::string& directory) const;
  // Whether `path` lies in one of `missing_directories`.
  bool InMissingDirectory(const std::string& path) const;

  std::optional<std::string> WorkingDirectory() override { return working_directory; }
  char PathSeparator() const override { return '/'; }
  std::string_view LineEnd() const override { return line_end; }
  bool IsAbsolute(const std::string& path) const override {
    return !path.empty() && path[0] == '/';
  }
  bool IsOrdinaryFile(const std::string& path) override;
  Kind KindOf(const std::string& path) override;
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  ClockReading TimeOfDay() override;
  void ShowMessage(std::string_view caption, std::string_view text, MessageStyle style) override;
  bool HasStandardOutput() override { return standard_output_attached; }
  bool WriteStandardError(std::string_view text) override;
  bool StartMailClient(const std::string& mail_client) override;
  bool CanStart(const std::string& mail_client, const std::string&) override {
    return startable.count(mail_client) > 0 || IsUrl(mail_client);
  }
  std::optional<std::string> ProgramOnPath(std::string_view name) override {
    auto found = on_path.find(std::string(name));
    if (found == on_path.end()) return std::nullopt;
    return found->second;
  }
  bool OpenInBrowser(const std::string& path, std::string* reason) override;
  std::unique_ptr<StartedProgram> StartOnItsOwn(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                int* code) override;
  std::optional<std::string> SiblingProgram(std::string_view name) override;
  std::optional<std::string> StartupFolder() override { return startup_folder; }
  // As on Windows, a shortcut is a file in `files`, written beside and put in place; its
  // bytes are the fake's own (FakeShortcutBytes), and any other file reads as none.
  int MakeStartupShortcut(const std::string& name, const Shortcut& shortcut) override;
  std::optional<Shortcut> ReadShortcut(const std::string& path) override;
  // Takes `modified` for seconds since 1970 in UTC, the fake's local time, up to the
  // year 9999.
  std::string LocalTimeOf(int64_t modified) override;
  std::unique_ptr<PrivateFile> CreatePrivateFile(std::string_view suffix, std::string_view content,
                                                 int* code) override;
  std::optional<std::string> HomeStore() override { return home_store; }
  std::unique_ptr<File> OpenForReading(const std::string& path, int* code) override;
  std::unique_ptr<File> Create(const std::string& path, int* code) override;
  std::unique_ptr<File> StandardOutput() override;
  std::unique_ptr<File> CreateBeside(const std::string& path, Placement placement,
                                     Replacement* replacement, int* code) override;
  int Replace(const Replacement& replacement) override;
  std::vector<Leftover> LeftoversOf(const std::string& path) override;
  std::vector<Leftover> LeftoversOfEach(const std::vector<std::string>& paths) override;
  void Remove(const std::string& path) override;
  int AddName(const std::string& path, const std::string& new_name) override;
  // Always succeeds; the directory exists from then on.
  int MakeDirectory(const std::string& path) override {
    made_directories.push_back(path);
    directories.insert(path);
    return 0;
  }
  // The names under `path` of `files`, `directories`, `links` and `devices`.
  int ListDirectory(const std::string& path, size_t most, std::vector<std::string>* names) override;
  // The final target, when it is a file or a directory that exists.
  std::optional<std::string> ResolvedPath(const std::string& path) override;
  bool OwnedByThisUser(const std::string& path) override;
  std::unique_ptr<WriterLock> TryLockWriters(const std::string& path, int* code) override;
  void Pause(int milliseconds) override { pauses += milliseconds; }
  std::unique_ptr<RoundLock> TryLockRound(const std::string& path, int milliseconds,
                                          int* code) override;
  std::unique_ptr<Watcher> StartWatcher(const std::string& store_path, int* code) override;
  int StopWatcher(const std::string& store_path, int64_t* watcher_pid) override;
  bool WatcherRuns(const std::string& store_path) override {
    return watchers_running.count(FinalTarget(store_path)) > 0;
  }
  std::unique_ptr<ShutdownHandling> HandleShutdown(std::function<void()> request) override;
  bool LoopbackPeerIsThisUser(uintptr_t socket, std::string* reason) override;

 private:
  size_t clock_index_ = 0;
  int temp_counter_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_PLATFORM_FAKE_PLATFORM_H_
