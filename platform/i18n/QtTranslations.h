#pragma once
// Qt's own translations for the Japanese desktop, so that standard buttons and dialogs read
// はい, いいえ, キャンセル instead of Yes, No, Cancel. Call once the application object exists.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv {

// Loads "qtbase_ja" from Qt's translations folder; false when it is not installed.
inline bool LoadQtTranslations() {
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

}  // namespace kv
