// vestoq-host: runs the plug-in as the host would, on the machine and the
// configuration that a JSON scenario describes. See host_run.h and
// tools/README.md.
#include <string>
#include <vector>

#include "tools/host_run.h"
#include "tools/this_build.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host_tool::Options options;
  try {
    options = host_tool::ParseArguments(args);
  } catch (const host_tool::UsageError& e) {
    const bool help = std::string(e.what()) == host_tool::UsageText();
    if (help) {
      host_tool::WriteOut(e.what());
      return 0;
    }
    host_tool::WriteErr(std::string("vestoq-host: ") + e.what() +
                        (std::string(e.what()).back() == '\n' ? "" : "\n"));
    return 2;
  }
  return host_tool::RunInThisBuild(options);
}
