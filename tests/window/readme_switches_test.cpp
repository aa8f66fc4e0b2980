// The root README's "Program switches" and the program's --help name the
// same switches: one added to the program and not described, or described
// and gone, fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../app/child_process.h"

namespace {

std::set<std::string> Switches(const std::string& text) {
    std::set<std::string> found;
    const std::regex option("(^|[\\s\\[`(])(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// The README's section, up to the next heading.
std::string ReadmeSection(const std::string& heading) {
    std::ifstream in(std::string(QL_SOURCE_DIR) + "/README.md");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t start = text.find("## " + heading + "\n");
    if (start == std::string::npos)
        return {};
    const size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Readme, ProgramSwitchesAreTheOnesTheHelpNames) {
    apptest::ChildProcess p(QL_PROGRAM, {"--help"}, {{"DISPLAY", ""}});
    const apptest::Ended e = p.Wait(30);
    ASSERT_EQ(e.exitCode, 0) << p.err();
    // The usage lines: the part before the closing notes.
    const std::string usage = p.out().substr(0, p.out().find("\n\n", p.out().find("--help ")));
    const std::set<std::string> help = Switches(usage);
    const std::string section = ReadmeSection("Program switches");
    ASSERT_FALSE(section.empty()) << "README.md has no \"## Program switches\"";
    // Each switch has its own item: "- `--name ...`: what it does".
    std::set<std::string> described;
    std::istringstream lines(section);
    std::string line;
    const std::regex item("^- `(--[a-z][a-z-]*)");
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, item))
            described.insert(m[1]);
    ASSERT_GE(help.size(), 5u) << p.out();
    for (const std::string& name : help)
        EXPECT_TRUE(described.count(name)) << name << " is in --help but not in the README";
    for (const std::string& name : described)
        EXPECT_TRUE(help.count(name)) << name << " is in the README but not in --help";
}

}  // namespace
