// Lists the screen classes over 60 members and the functions over 150 lines
// in app/, against an allowance of what is still to split. Exits 1 when
// something is over the limits and not allowed (a new fat class or function,
// or one that grew into the list); names what the allowance can drop.
//
//   house_limits <app folder> <allowance file>

#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "tools/house_limits/house_scan.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: house_limits <app folder> <allowance file>\n";
        return 2;
    }
    std::set<std::string> allowed;
    std::ifstream allowance(argv[2]);
    if (!allowance) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 2;
    }
    for (std::string line; std::getline(allowance, line);) {
        if (line.empty() || line[0] == '#') continue;
        allowed.insert(line);
    }
    int refused = 0;
    std::set<std::string> seen;
    for (const tools::house::Excess& excess : tools::house::excesses(argv[1], 60, 150)) {
        seen.insert(excess.key());
        const bool ok = allowed.contains(excess.key());
        std::cout << (ok ? "allowed  " : "REFUSED  ") << excess.key() << " (" << excess.size
                  << (excess.kind == "class" ? " members" : " lines") << ")\n";
        if (!ok) ++refused;
    }
    for (const std::string& key : allowed)
        if (!seen.contains(key)) std::cout << "within the limits now, drop from the allowance: " << key << "\n";
    if (refused) {
        std::cout << refused << " over the limits (60 members for a screen class, 150 lines for a function): "
                  << "split them, as the screens with a state of their own are.\n";
        return 1;
    }
    return 0;
}
