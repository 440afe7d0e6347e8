// pdf-excisor-cli: the engine of the window program without a window.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeleteCommand.h"
#include "platform/Console.h"

namespace {

constexpr const char* kProgram = "pdf-excisor-cli";
constexpr const char* kInfoUsage =
    "usage: pdf-excisor-cli info FILE [--json] [--password-file PWFILE]\n";
constexpr const char* kDeleteUsage =
    "usage: pdf-excisor-cli delete FILE RANGE (-o OUT | --replace-input) [--force] "
    "[--page-bookmarks] [--pages-only] [--password-file PWFILE] [--decrypt] [--quiet]\n";
// Printed when no command was parsed, or when the parse failed before a command was reached.
constexpr const char* kProgramUsage =
    "usage: pdf-excisor-cli info FILE [--json] [--password-file PWFILE]\n"
    "       pdf-excisor-cli delete FILE RANGE (-o OUT | --replace-input) [--force] "
    "[--page-bookmarks] [--pages-only] [--password-file PWFILE] [--decrypt] [--quiet]\n"
    "       pdf-excisor-cli --help | --version\n";

constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 refused or failed (the reason on standard error),\n"
    "2 wrong usage, 130 stopped (Ctrl-C, SIGTERM or SIGHUP).";

constexpr const char* kPasswordFileHelp =
    "Read the password of a protected FILE from the first line of PWFILE; - reads standard "
    "input. Without it, the password is asked for at the terminal.";

// The options write straight into `arguments`, which must outlive the parse that fills it.
CLI::App* AddInfoCommand(CLI::App& program, cli::TInfoArguments& arguments) {
    CLI::App* info = program.add_subcommand("info", "Print what FILE holds as key: value lines.");
    info->group("Commands");
    // An empty type name leaves no type placeholder after FILE in the help text.
    info->add_option("FILE", arguments.Path, "The PDF file to read; - reads standard input.")
        ->required()
        ->type_name("");
    info->add_flag("--json", arguments.Json,
                   "Print the same facts as one JSON object, with every key of the document "
                   "information.");
    info->add_option("--password-file", arguments.PasswordFile, kPasswordFileHelp)
        ->type_name("PWFILE");
    return info;
}

CLI::App* AddDeleteCommand(CLI::App& program, cli::TDeleteArguments& arguments) {
    CLI::App* command =
        program.add_subcommand("delete", "Write OUT: FILE without the pages of RANGE.");
    command->group("Commands");
    command
        ->add_option("FILE", arguments.Source,
                     "The PDF file to read (changed only by --replace-input); - reads standard "
                     "input.")
        ->required()
        ->type_name("");
    command
        ->add_option("RANGE", arguments.Range,
                     "The pages to remove, counted from 1: A-B or A, or a list such as "
                     "2-3,7,10-z, where z is the last page and r1, r2... count from the end.")
        ->required()
        ->type_name("");
    // An empty Output is how DeleteUsageError tells that -o was not given, so an explicit empty
    // value must be refused here.
    CLI::Option* output =
        command->add_option("-o", arguments.Output, "The file to write; - writes standard output.")
            ->type_name("OUT")
            ->check(CLI::Validator(
                [](const std::string& value) {
                    return value.empty() ? std::string("OUT must not be empty") : std::string();
                },
                "", "non-empty"));
    // The parser rejects -o together with --replace-input; the case with neither is left to
    // DeleteUsageError.
    command
        ->add_flag("--replace-input", arguments.ReplaceInput,
                   "Write the result over FILE, once it is complete, keeping its permissions.")
        ->excludes(output);
    command->add_flag("--force", arguments.Force, "Replace OUT if it exists.");
    command->add_flag("--page-bookmarks", arguments.PageBookmarks,
                      "Add a bookmark for each kept page.");
    command->add_flag("--pages-only", arguments.PagesOnly,
                      "Bare pages: no annotations, forms, outline or labels.");
    command->add_option("--password-file", arguments.PasswordFile, kPasswordFileHelp)
        ->type_name("PWFILE");
    command->add_flag("--decrypt", arguments.Decrypt,
                      "Write OUT without the password protection of FILE; needs FILE's owner "
                      "password.");
    command->add_flag("--quiet", arguments.Quiet, "No progress bar and no bell.");
    return command;
}

// CLI11's own text names the unexpected arguments last first; this names
// them in the order they were given.
std::string UnexpectedArguments(const CLI::App& program) {
    // Passing true also gathers the leftovers of the subcommands, where most stray arguments end
    // up.
    const std::vector<std::string> extras = program.remaining(true);
    // For example, "delete a.pdf 2 x y" yields "The following arguments were not expected: x y".
    std::string reason = extras.size() > 1 ? "The following arguments were not expected:"
                                           : "The following argument was not expected:";
    for (const std::string& extra : extras) reason += " " + extra;
    return reason;
}

// Wrong usage: the usage of the command at hand, the reason on one line and
// where to read more, all on standard error.
int WrongUsage(const CLI::App* command, const std::string& reason) {
    // For example, "pdf-excisor-cli delete" when the delete command was reached, otherwise the
    // bare program name.
    const std::string name =
        command == nullptr ? std::string(kProgram) : kProgram + (" " + command->get_name());
    // Any command that is not info is delete, the only other one registered.
    const char* usage = command == nullptr              ? kProgramUsage
                        : command->get_name() == "info" ? kInfoUsage
                                                        : kDeleteUsage;
    std::cerr << usage << name << ": " << reason << "\nTry '" << name
              << " --help' for more information.\n";
    return cli::kExitUsage;
}

// Standard input holds one of them at most.
const char* PasswordUsageError(const std::string& source, const std::string& passwordFile) {
    // Both cannot read standard input, so this pair is refused before anything is read.
    if (source == "-" && passwordFile == "-")
        return "--password-file - and FILE - cannot both read standard input";
    return nullptr;
}

// What the parser cannot tell of delete's arguments.
const char* DeleteUsageError(const cli::TDeleteArguments& arguments) {
    // The parser allows -o to be left out, so its absence without --replace-input is caught here.
    if (!arguments.ReplaceInput && arguments.Output.empty()) return "-o is required";
    if (arguments.ReplaceInput && arguments.Source == "-")
        return "--replace-input needs a FILE, not standard input";
    if (const char* reason = PasswordUsageError(arguments.Source, arguments.PasswordFile))
        return reason;
    // A PDF file is no text for a terminal.
    if (arguments.Output == "-" && StandardOutputIsTerminal())
        return "-o -: standard output is a terminal; redirect it or give a file";
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const TConsoleOutput console;
    // Parsing goes through TCommandLine's Count and Arguments rather than argc and argv directly.
    const TCommandLine commandLine(argc, argv);
    CLI::App program("Write a copy of a PDF file without one range of its pages.", kProgram);
    program.set_version_flag("--version", std::string(kProgram) + " " + PDFEX_VERSION);
    program.footer(kExitCodes);
    // Zero commands are allowed so that --help and --version work alone; a bare run then reaches
    // the final WrongUsage.
    program.require_subcommand(0, 1);
    // CLI11 takes "/name" for an option on Windows; arguments mean the same
    // on every system, and "/" starts a path.
    program.allow_windows_style_options(false);
    // Only the labels of the help text change; the parsing stays the same.
    program.get_formatter()->label("SUBCOMMAND", "COMMAND");
    program.get_formatter()->label("Positionals", "Arguments");

    cli::TInfoArguments infoArguments;
    cli::TDeleteArguments deleteArguments;
    // Kept as pointers so that, after parse, parsed() tells which command was given.
    const CLI::App* const info = AddInfoCommand(program, infoArguments);
    const CLI::App* const deletion = AddDeleteCommand(program, deleteArguments);

    try {
        program.parse(commandLine.Count(), commandLine.Arguments());
    } catch (const CLI::ParseError& error) {
        // --help and --version are "errors" that answer on standard output.
        if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return program.exit(error);
        // Which command was reached before the failure decides which usage line is printed.
        const CLI::App* command = info->parsed() ? info : deletion->parsed() ? deletion : nullptr;
        // Extra-argument errors get the reworded text in the order given; every other parse error
        // keeps CLI11's own message.
        const std::string reason = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr
                                       ? UnexpectedArguments(program)
                                       : std::string(error.what());
        return WrongUsage(command, reason);
    }
    // Rules that join two arguments run only after a successful parse, and still count as wrong
    // usage.
    if (info->parsed()) {
        if (const char* reason = PasswordUsageError(infoArguments.Path, infoArguments.PasswordFile))
            return WrongUsage(info, reason);
        return cli::RunInfo(infoArguments);
    }
    if (deletion->parsed()) {
        if (const char* reason = DeleteUsageError(deleteArguments))
            return WrongUsage(deletion, reason);
        return cli::RunDelete(deleteArguments);
    }
    return WrongUsage(nullptr, "A command is required: info or delete");
}
