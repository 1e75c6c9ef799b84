// The command line: -h/--help and -V/--version answer and exit 0; anything else, and a
// standard input that is no terminal, get one line on stderr and exit status 2.
#include "e2e/tmux_harness.h"

namespace vrx::e2e {
namespace {

TEST(CommandLineTest, HelpAndVersionPrintAndExitZero) {
  struct Case {
    std::vector<std::string> argv;
    const char* starts;
  };
  for (const Case& c : {Case{{VRXAPP_BINARY, "--help"}, "usage: vrxapp"},
                        Case{{VRXAPP_BINARY, "-h"}, "usage: vrxapp"},
                        Case{{VRXAPP_BINARY, "--help", "--version"}, "usage: vrxapp"},
                        Case{{VRXAPP_BINARY, "-V", "--"}, "vrxapp "},
                        Case{{VRXAPP_BINARY, "--version"}, "vrxapp "}}) {
    CommandResult result = RunCommand(c.argv);
    EXPECT_EQ(result.status, 0) << c.argv[1];
    EXPECT_EQ(result.out.rfind(c.starts, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST(CommandLineTest, AnOutputThatCannotBeWrittenIsAnError) {
  CommandResult result =
      RunCommand({"sh", "-c", std::string(VRXAPP_BINARY) + " --help >/dev/full"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("vrxapp: cannot write to standard output"), std::string::npos)
      << result.err;
}

TEST(CommandLineTest, OtherArgumentsAndNoTerminalAreRefusedInOneLine) {
  struct Case {
    std::vector<std::string> argv;
    const char* named;  // what the message must name
  };
  for (const Case& c :
       {Case{{VRXAPP_BINARY, "--frobnicate"}, "'--frobnicate'"},
        Case{{VRXAPP_BINARY, "-x"}, "'-x'"},
        Case{{VRXAPP_BINARY, "--help=yes"}, "'--help=yes'"},
        Case{{VRXAPP_BINARY, "now"}, "'now'"},
        Case{{VRXAPP_BINARY, "--", "-h"}, "'-h'"},
        Case{{VRXAPP_BINARY, "--telnet", "--baud", "fast"}, "--baud: 'fast'"},
        Case{{VRXAPP_BINARY, "--telnet", "--idle", "-1"}, "--idle: '-1'"},
        Case{{VRXAPP_BINARY, "--telnet", "--time-limit", "2m"}, "'2m'"},
        Case{{VRXAPP_BINARY, "--telnet", "--charset", "latin1"}, "'latin1'"},
        Case{{VRXAPP_BINARY, "--dir="}, "--dir: ''"},
        Case{{VRXAPP_BINARY, "--file-mode", "4600"}, "--file-mode: '4600'"},  // set-user-ID
        Case{{VRXAPP_BINARY, "--file-mode", "1640"}, "'1640'"},               // sticky
        Case{{VRXAPP_BINARY, "--file-mode", "0666"}, "'0666'"},  // writable by everyone
        Case{{VRXAPP_BINARY, "--file-mode", "0648"}, "'0648'"},  // not octal
        Case{{VRXAPP_BINARY, "--file-mode", "u+rw"}, "'u+rw'"},
        Case{{VRXAPP_BINARY, "--file-mode="}, "--file-mode: ''"},
        Case{{VRXAPP_BINARY, "--file-mode", "0640"}, "terminal"},  // taken: on to the terminal
        Case{{VRXAPP_BINARY, "--telnet", "--plain", "--door", "d"}, "--telnet and --plain cannot"},
        Case{{VRXAPP_BINARY, "--plain"}, "--plain is for a board's connection"},
        Case{{VRXAPP_BINARY, "--telnet", "--local"}, "--local is for a drop file"},
        Case{{VRXAPP_BINARY, "--telnet", "--stdio"}, "--telnet and --stdio cannot"},
        Case{{VRXAPP_BINARY, "--charset", "cp437"}, "terminal"},
        Case{{VRXAPP_BINARY, "--idle", "5"}, "--idle is for a caller"},
        Case{{VRXAPP_BINARY, "--node", "3"}, "--node is for a caller"},
        Case{{VRXAPP_BINARY, "--telnet", "--baud", "299"}, "--baud 299 is below 300"},
        Case{{VRXAPP_BINARY, "--telnet", "--baud", "1"}, "--baud 1 is below 300"},
        Case{{VRXAPP_BINARY, "--socket", "-1"}, "--socket: '-1'"},
        Case{{VRXAPP_BINARY, "--socket", "5", "--connect", "h:1"}, "--connect cannot be given"},
        Case{{VRXAPP_BINARY, "--socket", "5", "--stdio"}, "--socket and --stdio cannot"},
        Case{{VRXAPP_BINARY, "--stdio", "--connect", "h:1"}, "--connect cannot be given"},
        Case{{VRXAPP_BINARY, "--connect", "::1:23"}, "--connect: '::1:23'"},
        Case{{VRXAPP_BINARY, "--connect", "localhost"}, "--connect: 'localhost'"},
        Case{{VRXAPP_BINARY, "--telnet", "--node", "x"}, "--node: 'x'"},
        Case{{VRXAPP_BINARY, "--telnet", "--max-apps", "0"}, "--max-apps: '0'"},
        Case{{VRXAPP_BINARY, "--telnet", "--max-apps", "1000001"}, "'1000001'"},
        Case{{VRXAPP_BINARY, "--telnet", "--keep-free", "10T"}, "--keep-free: '10T'"},
        Case{{VRXAPP_BINARY, "--telnet", "--keep-free", "M"}, "--keep-free: 'M'"},
        Case{{VRXAPP_BINARY, "--telnet", "--keep-free", "-1"}, "--keep-free: '-1'"},
        Case{{VRXAPP_BINARY, "--telnet", "--keep-free", "99999999999G"}, "'99999999999G'"},
        Case{{VRXAPP_BINARY, "--max-apps", "5"}, "--max-apps is for a caller"},
        Case{{VRXAPP_BINARY, "--keep-free", "1M"}, "--keep-free is for a caller"},
        Case{{VRXAPP_BINARY, "--"}, "terminal"},
        Case{{VRXAPP_BINARY}, "terminal"}}) {
    CommandResult result = RunCommand(c.argv);  // stdin is /dev/null: no terminal
    EXPECT_EQ(result.status, 2) << c.argv.back();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("vrxapp: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
}

}  // namespace
}  // namespace vrx::e2e
