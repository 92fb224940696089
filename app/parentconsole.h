#pragma once

// A windowed Windows program started from a console has no console of its own: what it prints
// goes nowhere and the console does not wait for it. For the requests that only print (-check,
// --help, --version) the program takes the console of the process that started it, unless its
// output already goes somewhere (a pipe or a file). Nothing happens on other systems.
class ParentConsole
{
public:
    // Points standard output and standard error that lead nowhere at the parent's console.
    // Returns whether a console was attached.
    static bool attach();
};
