// Password-protected sources on the command line: the password from a file,
// from standard input or asked at the terminal, the refusals, and the
// rights the owner password gives. The protected files are made by qpdf.

#include <gtest/gtest.h>

#include <fstream>

#include "CliRun.h"
#include "PdfFixture.h"

namespace {

// The two passwords given to qpdf for every protected file; the messages below are compared after
// passing through CliSaid.
const std::string kUser = "user-pw";
const std::string kOwner = "owner-pw";
const std::string kWrong = "パスワードが違います。\n";
const std::string kNeeded =
    "このファイルはパスワードで保護されています。--password-file "
    "でパスワードを指定してください。\n";
const std::string kNotPermitted =
    "このファイルはページの削除が許可されていません。削除するには所有者パスワードで開いてください。"
    "\n";
const std::string kNeedsOwner =
    "保護を解除して保存するには、所有者パスワードでファイルを開く必要があります。\n";

// Three pages encrypted by qpdf: `encryption` is what follows --encrypt
// (user password, owner password, key length, restrictions).
std::string Protected(const std::string& name, const std::string& encryption) {
    // Three empty pages sharing one media box; the unencrypted copy is kept as name-plain.pdf,
    // which DecryptNeedsTheOwnerPassword reuses as an unprotected source.
    PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 612 792]>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Object(4, "<</Type/Page/Parent 2 0 R>>")
        .Object(5, "<</Type/Page/Parent 2 0 R>>");
    const std::string plain = pdf.WriteTo(TempPath(name + "-plain.pdf"));
    const std::string path = TempPath(name + ".pdf");
    // --allow-weak-crypto lets qpdf write the RC4 and 40-bit cases used by
    // InfoNamesTheMethodAndThePermissions.
    RunCommand("qpdf --allow-weak-crypto --encrypt " + encryption + " -- " + plain + " " + path);
    // The header check makes a qpdf failure show up here, under the file's name, instead of only
    // as a later CLI error; the path is returned either way.
    EXPECT_EQ(ReadFileBytes(path).rfind("%PDF-", 0), 0u) << "qpdf made no " << name;
    return path;
}

std::string UserAndOwner() {
    // 256-bit AES with no restrictions.
    return Protected("protected", kUser + " " + kOwner + " 256");
}

// Neither modify nor assemble: only the owner may delete pages.
std::string Restricted(const std::string& user) {
    // The user password is quoted so that an empty one still reaches qpdf as its own argument;
    // with "", the file is named restricted.pdf.
    return Protected("restricted" + user,
                     "'" + user + "' " + kOwner + " 256 --modify=none --assemble=n");
}

std::string PasswordFile(const std::string& text) {
    // The static counter gives each call its own file (password-1.txt, password-2.txt, ...), so a
    // later call never overwrites a file that an earlier case still names.
    static int made = 0;
    const std::string path = TempPath("password-" + std::to_string(++made) + ".txt");
    // Binary mode writes the bytes as given, so "\r\n" reaches the CLI unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(Password, IsTheFirstLineOfTheFileWithoutItsLineEnd) {
    const std::string source = UserAndOwner();
    // Each of these is accepted: LF, CRLF, no line end, extra lines after the first, a leading
    // UTF-8 byte order mark, and the owner password, which opens the file too.
    for (const char* text : {"user-pw\n", "user-pw\r\n", "user-pw", "user-pw\nowner-pw\n",
                             "\xEF\xBB\xBFuser-pw\r\n", "owner-pw\n"}) {
        const TCliRun result = RunCli("info " + source + " --password-file " + PasswordFile(text));
        EXPECT_EQ(result.code, 0) << text << result.err;
        EXPECT_NE(result.out.find("pages: 3\n"), std::string::npos) << text << result.out;
        EXPECT_EQ(result.err, "") << text;
    }
    // Spaces belong to the password.
    const TCliRun spaced =
        RunCli("info " + source + " --password-file " + PasswordFile("user-pw \n"));
    // Only the line end is stripped, so "user-pw " with its trailing space is wrong.
    EXPECT_EQ(spaced.code, 1);
    EXPECT_EQ(spaced.err, CliSaid(kWrong));
}

TEST(Password, ComesFromStandardInputForADashOrFromAPipe) {
    const std::string source = UserAndOwner();
    std::string out;
    // "-" reads the password from standard input; the CRLF that printf sends is stripped just as
    // in a file.
    EXPECT_EQ(RunCommand("printf 'user-pw\\r\\n' | " + CliPath() + " info " + source +
                             " --password-file -",
                         &out),
              0);
    EXPECT_NE(out.find("pages: 3\n"), std::string::npos) << out;
    // A shell's <(...) is a pipe, no regular file.
    EXPECT_EQ(RunCommand("bash -c \"" + CliPath() + " info " + source +
                             " --password-file <(printf 'user-pw\\n')\"",
                         &out),
              0);
    EXPECT_NE(out.find("pages: 3\n"), std::string::npos) << out;

    const std::string output = TempPath("from-stdin-out.pdf");
    // delete also takes its password from standard input; only the written file's %PDF- header is
    // checked.
    EXPECT_EQ(RunCommand("printf 'user-pw\\n' | " + CliPath() + " delete " + source + " 2 -o " +
                         output + " --password-file -"),
              0);
    EXPECT_EQ(ReadFileBytes(output).rfind("%PDF-", 0), 0u);
}

TEST(Password, WrongMissingOrUnreadableIsRefused) {
    const std::string source = UserAndOwner();
    const std::string output = TempPath("refused-out.pdf");
    const std::string missing = TempPath("no-such-password.txt");
    struct Case {
        std::string args;
        std::string err;
    };
    // An empty file gives an empty password, which this file rejects as wrong rather than missing.
    // Only no option at all gives kNeeded, and an absent file is named in its message.
    const Case cases[] = {
        {"--password-file " + PasswordFile("wrong\n"), kWrong},
        {"--password-file " + PasswordFile(""), kWrong},
        {"", kNeeded},
        {"--password-file " + missing,
         "ファイル " + missing + " を開けません。ファイルが見つかりません。\n"},
    };
    for (const Case& c : cases) {
        // Every case runs against both info and delete, each expected to exit 1 with nothing on
        // standard output.
        for (const std::string& command :
             {"info " + source, "delete " + source + " 2 -o " + output}) {
            const TCliRun result = RunCli(command + " " + c.args);
            EXPECT_EQ(result.code, 1) << command << " " << c.args;
            EXPECT_EQ(result.out, "") << command << " " << c.args;
            EXPECT_EQ(result.err, CliSaid(c.err)) << command << " " << c.args;
        }
    }
    // None of the refused delete runs may have written the output file.
    EXPECT_EQ(ReadFileBytes(output), "");
}

TEST(Password, InfoNamesTheMethodAndThePermissions) {
    struct Case {
        std::string encryption;
        std::string method;
        std::string permissions;
    };
    // The eight permission names in their fixed order; a restricted case lists the same names, in
    // that order, minus those it drops.
    const std::string all =
        "print, modify, copy, annotate, fill-in, accessibility, assemble, "
        "print-high";
    // In qpdf, --modify=none with --assemble=n also clears annotate and fill-in, leaving four
    // names; --print=none drops both print and print-high.
    const Case cases[] = {
        {"256", "AES-256 (R6)", all},
        {"128 --use-aes=y --modify=none --assemble=n", "AES-128 (R4)",
         "print, copy, accessibility, print-high"},
        {"128 --use-aes=n --print=none", "RC4 128-bit (R3)",
         "modify, copy, annotate, fill-in, accessibility, assemble"},
        {"40", "RC4 40-bit (R2)", all},
    };
    // One password file serves every case, since each is opened with kUser.
    const std::string password = PasswordFile(kUser + "\n");
    for (const Case& c : cases) {
        // Every case writes method.pdf, replacing the previous case's file.
        const std::string source = Protected("method", kUser + " " + kOwner + " " + c.encryption);
        const TCliRun result = RunCli("info " + source + " --password-file " + password);
        EXPECT_EQ(result.code, 0) << c.method << result.err;
        // One find pins the order and adjacency: pages, encrypted, encryption, permissions, then
        // objects.
        EXPECT_NE(result.out.find("\npages: 3\nencrypted: yes\nencryption: " + c.method +
                                  "\npermissions: " + c.permissions + "\nobjects: "),
                  std::string::npos)
            << result.out;

        std::string json;
        // The JSON must give encrypted as a boolean (printed True) and the method and permissions
        // as the same strings as the text output.
        RunCommand(CliPath() + " info --json " + source + " --password-file " + password +
                       " | python3 -c 'import json,sys; d=json.load(sys.stdin); "
                       "print(d[\"encrypted\"], d[\"encryption\"], d[\"permissions\"], sep=\"|\")'",
                   &json);
        EXPECT_EQ(json, "True|" + c.method + "|" + c.permissions + "\n");
    }

    // A file the empty password opens needs none.
    const TCliRun open = RunCli("info " + Restricted(""));
    EXPECT_EQ(open.code, 0) << open.err;
    EXPECT_NE(open.out.find("encrypted: yes\nencryption: AES-256 (R6)\n"), std::string::npos)
        << open.out;
}

TEST(Password, DeletingPagesOfARestrictedFileNeedsTheOwnerPassword) {
    const std::string output = TempPath("restricted-out.pdf");
    struct Case {
        std::string user;   // the password that opens the file
        std::string given;  // "": none
        std::string err;    // "": accepted
    };
    // The user password opens the file but does not allow deleting; the owner password does. A
    // file with an empty user password opens without an option and is still refused.
    const Case cases[] = {
        {kUser, kUser, kNotPermitted},
        {kUser, kOwner, ""},
        {"", "", kNotPermitted},
        {"", kOwner, ""},
    };
    for (const Case& c : cases) {
        const std::string source = Restricted(c.user);
        const std::string password =
            c.given.empty() ? "" : " --password-file " + PasswordFile(c.given + "\n");
        const TCliRun result =
            RunCli("delete " + source + " 2 -o " + output + " --force" + password);
        // An accepted case exits 0 with empty standard error; a refused one exits 1 with its
        // message.
        EXPECT_EQ(result.code, c.err.empty() ? 0 : 1) << c.user << "/" << c.given;
        EXPECT_EQ(result.err, CliSaid(c.err)) << c.user << "/" << c.given;
    }
}

TEST(Password, DecryptNeedsTheOwnerPassword) {
    const std::string source = UserAndOwner();
    const std::string output = TempPath("decrypt-out.pdf");
    const std::string user = " --password-file " + PasswordFile(kUser + "\n");

    // --decrypt with only the user password is refused, and the output file is left empty.
    TCliRun result = RunCli("delete " + source + " 2 -o " + output + " --decrypt" + user);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, CliSaid(kNeedsOwner));
    EXPECT_EQ(ReadFileBytes(output), "");

    // Without --decrypt the copy keeps the protection and its passwords.
    result = RunCli("delete " + source + " 2 -o " + output + user);
    EXPECT_EQ(result.code, 0) << result.err;
    // The copy still asks for a password, and the same user password opens it, showing two pages
    // after deleting page 2.
    EXPECT_EQ(RunCli("info " + output).err, CliSaid(kNeeded));
    result = RunCli("info " + output + user);
    EXPECT_NE(result.out.find("pages: 2\nencrypted: yes\n"), std::string::npos) << result.out;

    const std::string owner = " --password-file " + PasswordFile(kOwner + "\n");
    // With the owner password and --decrypt, the output opens without a password, and qpdf --check
    // must accept it.
    result = RunCli("delete " + source + " 2 -o " + output + " --force --decrypt" + owner);
    EXPECT_EQ(result.code, 0) << result.err;
    result = RunCli("info " + output);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("pages: 2\nencrypted: no\n"), std::string::npos) << result.out;
    EXPECT_EQ(RunCommand("qpdf --check " + output + " >/dev/null"), 0);

    // An unprotected source (the one qpdf encrypted) has no protection to remove.
    const std::string plain = TempPath("protected-plain.pdf");
    // plain is the unencrypted file that UserAndOwner's call to Protected left behind; --decrypt
    // on it still exits 0.
    result = RunCli("delete " + plain + " 2 -o " + output + " --force --decrypt");
    EXPECT_EQ(result.code, 0) << result.err;
}

// A pseudo-terminal as standard input and output: each answer is typed
// once the prompt has been shown ("^C" and "^D" as the keys), and the
// transcript ends with the exit code.
std::string AtTheTerminal(const std::string& args, const std::string& answers) {
    // Empty items are dropped from the comma list, so "" answers nothing. ^C and ^D send a single
    // control byte with no line end; any other answer is sent followed by "\n". read_until stops
    // after 30 seconds of silence, at end of data, or on the OSError a closed pty raises. CRLF is
    // turned into LF before "exit N" is appended.
    const std::string script = TempPath("terminal.py");
    std::ofstream(script, std::ios::binary)
        << "import os, pty, select, sys\n"
           "answers = [a for a in sys.argv[1].split(',') if a]\n"
           "pid, fd = pty.fork()\n"
           "if pid == 0:\n"
           "    os.execv(sys.argv[2], sys.argv[2:])\n"
           "out = b''\n"
           "prompt = 'パスワード: '.encode()\n"
           "def read_until(done):\n"
           "    global out\n"
           "    while not done():\n"
           // A guard against a program that waits forever, not a timing.
           "        if not select.select([fd], [], [], 30)[0]: return\n"
           "        try: chunk = os.read(fd, 1024)\n"
           "        except OSError: return\n"
           "        if not chunk: return\n"
           "        out += chunk\n"
           "keys = {'^C': b'\\x03', '^D': b'\\x04'}\n"
           "for i, answer in enumerate(answers):\n"
           "    read_until(lambda: out.count(prompt) > i)\n"
           "    os.write(fd, keys.get(answer, answer.encode() + b'\\n'))\n"
           "read_until(lambda: False)\n"
           "status = os.waitpid(pid, 0)[1]\n"
           "sys.stdout.write(out.decode().replace('\\r\\n', '\\n'))\n"
           "print('exit', os.waitstatus_to_exitcode(status))\n";
    std::string transcript;
    // After the answers come the CLI path and its arguments, which the script runs in the child as
    // sys.argv[2:].
    RunCommand("python3 " + script + " '" + answers + "' " + CliPath() + " " + args, &transcript);
    return transcript;
}

TEST(Password, TheTerminalAsksThreeTimesWithoutEcho) {
    const std::string source = UserAndOwner();
    // Nothing stands between the prompt and its line end, so a typed password must never appear in
    // the transcript.
    const std::string prompt = "パスワード: \n";
    const std::string wrong = "pdf-excisor-cli: " + kWrong;
    struct Case {
        std::string answers;
        std::string transcript;  // before the info lines, if any
        bool opened;
        int code;
    };
    // The cases are: right at once; two wrong answers and then the owner password; three wrong
    // answers, ending after the third message with no fourth prompt; ^D, which counts as no
    // password; and ^C, exit 130. waitstatus_to_exitcode would give -2 for death by the signal, so
    // 130 means the program exited with that code itself (128 plus SIGINT's 2).
    const Case cases[] = {
        {kUser, prompt, true, 0},
        {"secret-1,secret-2," + kOwner, prompt + wrong + prompt + wrong + prompt, true, 0},
        {"secret-1,secret-2,secret-3", prompt + wrong + prompt + wrong + prompt + wrong, false, 1},
        {"^D", prompt + "pdf-excisor-cli: " + kNeeded, false, 1},
        {"^C", prompt, false, 130},
    };
    for (const Case& c : cases) {
        const std::string transcript = AtTheTerminal("info " + source, c.answers);
        // A prefix test: the info lines, if any, may follow the expected prompts and messages.
        EXPECT_EQ(transcript.rfind(c.transcript, 0), 0u) << c.answers << "\n" << transcript;
        // Neither the wrong answers nor the real passwords may appear anywhere, which checks that
        // echo is off.
        EXPECT_EQ(transcript.find("secret"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("-pw"), std::string::npos) << transcript;
        EXPECT_EQ(transcript.find("pages: 3\n") != std::string::npos, c.opened) << transcript;
        EXPECT_TRUE(transcript.ends_with("exit " + std::to_string(c.code) + "\n"))
            << c.answers << "\n"
            << transcript;
    }
}

}  // namespace
