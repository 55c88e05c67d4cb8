#pragma once
// The ID card sheet: one card per person of the people register's search result, written as an
// .xlsx workbook with a sheet "カード" that prints ten cards per A4 page. Each card holds the
// person's department, the name, a CODE39 barcode of the ID and the site's two name lines.
// No widgets here: the people screen hands over its grid rows, a barcode source and hooks.
//
// Typical use (the people screen's card button, see CardButton.h for the whole handler):
//   kp::KodrixBarcodeSource barcodes;
//   kp::CardSheetResult r = kp::MakeCardSheet({people, name1, name2}, barcodes, folder, hooks);
//   if (r.ok) open r.path; else show r.error
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "main/kodrix/KodrixClient.h"

namespace kp {

// One person row of the people grid as the card sheet reads it.
struct CardPerson {
    QString id;          // grid column 0
    QString name;        // grid column 1
    QString department;  // grid column 3, the department's name
};

// The person rows of a people grid of `rowCount` rows, header and new-person marker included:
// rows 2 onwards, each read through `cell(row, column)`.
std::vector<CardPerson> CardPeopleFromGrid(int rowCount, const std::function<QString(int row, int column)>& cell);

// Where the barcode pictures come from.
class BarcodeSource {
public:
    virtual ~BarcodeSource() = default;
    // Gets ready for one build; false with the reason in lastError().
    virtual bool begin() = 0;
    // The PNG of the code's CODE39 barcode (its dots per inch recorded in it); empty with the
    // reason in lastError().
    virtual QByteArray barcodePng(const QString& code) = 0;
    // Ends the build's use; also after a failure.
    virtual void end() = 0;
    virtual QString lastError() const = 0;
    // After barcodePng failed: true when the code itself cannot be drawn (the source works, the
    // card is left out), false when the source failed (the build stops).
    virtual bool refusedCode() const { return false; }
};

// Why an ID cannot be drawn as a CODE39 barcode (its digits, capital letters, "-", ".", " ",
// "$", "/", "+" and "%"), in words for the user; empty when it can.
QString Code39Refusal(const QString& id);

// The barcode maker's automation object: hidden window, CODE39, no frame, code characters under
// the bars, bar height 35, no side margins; each picture is the PNG that the barcode maker puts
// on the clipboard beside its metafile, drawn at print resolution. A window the user had open is
// shown again at the end, however the build ended.
class KodrixBarcodeSource : public BarcodeSource {
public:
    ~KodrixBarcodeSource() override;
    bool begin() override;
    QByteArray barcodePng(const QString& code) override;
    void end() override;
    QString lastError() const override { return error_; }
    bool refusedCode() const override { return refused_; }

private:
    KodrixClient client_;
    QString error_;
    bool refused_ = false;
    bool showAgain_ = false;
};

// Opens a written workbook for the user.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual bool open(const QString& path) = 0;
};

// The desktop's default program for the file.
class DesktopOpener : public FileOpener {
public:
    bool open(const QString& path) override;
};

struct CardSheetInput {
    std::vector<CardPerson> people;  // in grid order
    QString name1, name2;            // the site's two name lines (settings SYSTEM/NAME1, NAME2)
};

struct CardSheetHooks {
    std::function<void(int done, int total)> progress;  // (0, n) first, then once per card
    std::function<void(const QString& step)> log;       // the builder's fixed step texts
    std::function<QDateTime()> now;                      // names the file; default: the local clock
};

// A person of the grid who got no card.
struct CardLeftOut {
    QString id, name;
    QString reason;  // for the user
    QString detail;  // the barcode maker's own words, for the daily log (may be empty)
};

struct CardSheetResult {
    bool ok = false;
    QString path;    // the workbook written (ok), also when no program could open it
    QString error;   // what went wrong, for the user
    QString detail;  // the technical reason of the failure, for the daily log
    std::vector<CardLeftOut> leftOut;  // in grid order; every other person has a card
};

// The folder new card sheets go to: the user's documents folder.
QString DefaultCardSheetFolder();

// Builds the card sheet and writes it into `folder` (made when missing) under a fresh name
// "cards-yyyyMMdd-HHmmss.xlsx". A person whose ID cannot be drawn is left out and listed; the
// cards of the others follow one another. On any failure nothing is left in the folder.
CardSheetResult MakeCardSheet(const CardSheetInput& input, BarcodeSource& barcodes, const QString& folder,
                              const CardSheetHooks& hooks = {});

}  // namespace kp
