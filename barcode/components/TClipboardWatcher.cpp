/*
 * Connects to the application clipboard's dataChanged signal only while the watcher is enabled and
 * has a handler. Each change then goes to that handler, with the watcher itself as the argument.
 * Both setters rerun update, which connects or disconnects to match, and the destructor drops a
 * live connection.
 */
#include "barcode/components/TClipboardWatcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

TClipboardWatcher::TClipboardWatcher(QObject* owner) : QObject(owner) {}

TClipboardWatcher::~TClipboardWatcher() {
    if (connection_) disconnect(connection_);
}

void TClipboardWatcher::setEnabled(bool v) {
    enabled_ = v;
    update();
}

void TClipboardWatcher::setOnChange(std::function<void(QObject*)> handler) {
    onChange_ = std::move(handler);
    update();
}

void TClipboardWatcher::update() {
    const bool want = enabled_ && onChange_;
    // Connecting only when no connection is held keeps one change from reaching the handler twice.
    if (want && !connection_) {
        connection_ = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                              &TClipboardWatcher::changed);
    } else if (!want && connection_) {
        disconnect(connection_);
        connection_ = {};
    }
}

void TClipboardWatcher::changed() {
    if (!onChange_) return;
    // A failing handler must not take the watcher out of service.
    try {
        onChange_(this);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Kodrixcd: clipboard handler: %s\n", e.what());
    }
}
