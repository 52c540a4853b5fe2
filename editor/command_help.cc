/*
 * Lays out CLI11's help and usage text by overriding parts of its formatter. make_usage is the
 * shared piece: CLI11 calls it for --help, and UsageLine calls it on a throwaway formatter, so a
 * usage error and the help show the same line. UseCommandHelp installs the formatter on the
 * program.
 */
#include "editor/command_help.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "product/product.h"

namespace plumo {
namespace {

class CommandHelp : public CLI::Formatter {
 public:
  CommandHelp() { label("Positionals", "Arguments"); }

  // "Usage: plumo-edit [--store FILE] replace N [FILE]".
  std::string make_usage(const CLI::App* app, std::string) const override {
    const CLI::App* program = app->get_parent() ? app->get_parent() : app;
    std::string usage = "Usage: " + program->get_name() + Options(program);
    if (app == program) return usage + " COMMAND [ARGS]\n";
    usage += " " + app->get_name() + Options(app);
    // CLI11's make_option_usage puts an optional argument in brackets and adds dots to one that
    // repeats, as in [FILE] and FILE...
    for (const CLI::Option* argument :
         app->get_options([](const CLI::Option* option) { return option->get_positional(); })) {
      usage += " " + make_option_usage(argument);
    }
    return usage + "\n";
  }

  // An option's value by its name; nothing more for an argument, whose name says it.
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string value = option->get_type_name();
    // A flag's type size is 0, so --lf stays bare while --store becomes --store FILE.
    if (option->get_positional() || option->get_type_size() == 0 || value.empty()) return "";
    return " " + value;
  }

  std::string make_description(const CLI::App* app) const override {
    return app->get_description() + "\n";
  }

  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode) const override {
    std::string list;
    // The empty filter yields the commands defined; without an argument, get_subcommands would
    // give those parsed.
    for (const CLI::App* command : app->get_subcommands({})) list += make_subcommand(command);
    return list.empty() ? "" : "\nCommands:\n" + list;
  }

 private:
  // The options of `app` that do something, as " [--sig-file PATH] [--lf]".
  std::string Options(const CLI::App* app) const {
    std::string options;
    // The help and version options are told by pointer, whatever their names.
    for (const CLI::Option* option : app->get_options([app](const CLI::Option* option) {
           return option->nonpositional() && option != app->get_help_ptr() &&
                  option != app->get_version_ptr();
         })) {
      options += " [" + option->get_name(false, true) + make_option_opts(option) + "]";
    }
    return options;
  }
};

}  // namespace

std::string UsageLine(const CLI::App& app) {
  std::string line = CommandHelp().make_usage(&app, "");
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

void UseCommandHelp(CLI::App& program) {
  program.formatter(std::make_shared<CommandHelp>());
  program.footer("The manual: " + std::string(kEditorManual));
}

}  // namespace plumo
