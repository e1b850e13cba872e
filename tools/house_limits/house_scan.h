#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools::house {

// A class of a header with the number of its members: each declaration of
// its body (a data member, a member function with or without its body, a
// signal, a nested type or alias) counts once; access labels, Q_OBJECT and
// friends do not.
struct ClassSize {
    std::string name;
    int members = 0;
    bool qtObject = false; // declares Q_OBJECT or derives from a Q class
};

// A function defined outside any class with the lines from its head to its
// closing brace.
struct FunctionSize {
    std::string name;
    int lines = 0;
    int firstLine = 0;
};

// The classes and structs of a C++ text, nested ones included.
std::vector<ClassSize> classSizes(std::string_view source);
// The functions defined at namespace scope (members defined out of their
// class included) of a C++ text.
std::vector<FunctionSize> functionSizes(std::string_view source);

// One thing over the limits: "class <file> <name> <members>" or
// "function <file> <name> <lines>".
struct Excess {
    std::string kind; // "class" or "function"
    std::string file; // relative to the scanned folder's parent, '/' separated
    std::string name;
    int size = 0;
    // What the allowance names: kind, file and name.
    std::string key() const { return kind + " " + file + " " + name; }
};

// Every screen class (a Qt class declared in a header under a ui/ folder)
// with more than maxMembers members and every function with more than
// maxLines lines, in the .h and .cpp files below dir, sorted.
std::vector<Excess> excesses(const std::filesystem::path& dir, int maxMembers, int maxLines);

} // namespace tools::house
