#pragma once

#include <string>
#include <vector>

// The program's arguments as UTF-8, the encoding every part of the program decodes them with.
// On Windows the C runtime's argv is in the ANSI code page, which cannot hold names such as
// "設定.cfg": there they are taken from the wide command line instead. Elsewhere they are argv
// as given. The arguments live as long as the object; argv() is null-terminated as a C runtime's.
class CommandLine
{
public:
    CommandLine(int argc, char *argv[]);
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    // What main() hands on; the count may be lowered by the application object taking its options.
    [[nodiscard]] int &argc() { return argc_; }
    [[nodiscard]] char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char *> pointers_;
    int argc_ = 0;
};
