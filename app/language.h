#pragma once

#include <QString>

class ConfigStore;

// Whether the Japanese catalogue is to be loaded. Strongest first: the option -j, the option -e,
// the seventh character of the program's base name ("Vexlore", "Vexlorj"), the lang key, Japanese.
[[nodiscard]] bool japaneseWanted(const ConfigStore &store, const QString &programPath);
