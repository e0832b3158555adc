#pragma once
#include <QTranslator>

#include <memory>

#include "language/LanguageRule.h"

namespace glintmend {

// The translation of the program's texts into `language`, from the catalogue
// built into the program; null for the specified texts, which need none.
std::unique_ptr<QTranslator> LoadCatalogue(TLanguage language);

// The catalogue this process's environment asks for, installed in the
// application so that every tr() speaks it; null when none is needed. The
// caller keeps it for as long as the application runs.
std::unique_ptr<QTranslator> InstallProcessCatalogue();

}  // namespace glintmend
