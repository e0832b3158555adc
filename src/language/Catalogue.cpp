/*
 * Loads the English catalogue built into the program as a Qt resource, and for the process picks
 * the language from the environment and installs that catalogue. A null result means the specified
 * texts are shown.
 */
#include "language/Catalogue.h"

#include <QCoreApplication>

// Outside any namespace, as Qt's resource initialiser must be called.
static void InitCatalogues() { Q_INIT_RESOURCE(glintmend_catalogues); }

namespace glintmend {

std::unique_ptr<QTranslator> LoadCatalogue(TLanguage language) {
  if (language != TLanguage::English) return nullptr;
  InitCatalogues();
  auto catalogue = std::make_unique<QTranslator>();
  // A catalogue that fails to load also gives null, so the program falls back to the specified
  // texts.
  if (!catalogue->load(QStringLiteral(":/i18n/glintmend_en.qm"))) return nullptr;
  return catalogue;
}

std::unique_ptr<QTranslator> InstallProcessCatalogue() {
  std::unique_ptr<QTranslator> catalogue = LoadCatalogue(ChooseLanguage(ProcessLanguageEnvironment()));
  // Qt keeps only the raw pointer, so the returned owner must outlive every tr() call.
  if (catalogue) QCoreApplication::installTranslator(catalogue.get());
  return catalogue;
}

}  // namespace glintmend
