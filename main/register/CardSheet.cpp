#include "main/register/CardSheet.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

#include "platform/xlsx/xlsx.h"

namespace kp {

namespace {

using kv::xlsx::CellStyle;
using kv::xlsx::HAlign;
using kv::xlsx::VAlign;

const QString kSheetName = QStringLiteral("カード");
const QString kFont = QStringLiteral("ＭＳ ゴシック");

// A card is five sheet rows by three columns; two cards stand side by side.
constexpr int kRowsPerCard = 5;
constexpr double kRowHeights[kRowsPerCard] = {30.75, 52.5, 26.25, 28.13, 35.35};  // points
// The card's columns in screen pixels (the widths 13.5, 17.89 and 13.5 of a spreadsheet whose
// digits are 8 pixels wide): 374 pixels, 280.5 points, per card.
constexpr int kColumnPixels[3] = {113, 148, 113};
constexpr int kCardPixels = kColumnPixels[0] + kColumnPixels[1] + kColumnPixels[2];
constexpr int kCardRowsPerPage = 5;

enum CardLine { DeptLine = 0, NameLine = 1, BarcodeLine = 2, Name1Line = 3, Name2Line = 4 };

const CellStyle kDeptStyle{kFont, 14, HAlign::Center, VAlign::Bottom};
const CellStyle kNameStyle{kFont, 24, HAlign::Center, VAlign::Center};
const CellStyle kName1Style{kFont, 12, HAlign::Center, VAlign::Bottom};
const CellStyle kName2Style{kFont, 12, HAlign::Center, VAlign::Top};
const CellStyle kSheetStyle{QString(), 0, HAlign::General, VAlign::Center};

kv::xlsx::PageSetup CardPage() {
    kv::xlsx::PageSetup page;
    page.paperSize = 9;  // A4
    page.portrait = true;
    page.left = 0.588150566545034;
    page.right = 0.196850393700787;
    page.top = 0.433070866141732;
    page.bottom = 0.196850393700787;
    page.header = 0.511811023622047;
    page.footer = 0.511811023622047;
    // At full size two cards are wider, and five card rows taller, than the printable part of
    // an A4 page. Printed at 80 % the manual breaks give ten cards per page, also where the
    // spreadsheet program measures the columns wider (no metric twin of the default font):
    // fitting to the page's width instead would give 96 % where the widths are right (the
    // fifth card row spills) and makes some programs drop the manual breaks.
    page.zoom = 80;
    return page;
}

// The card rows the sheet is laid out for: half the grid's row count (header and marker row
// included), a half going to the even neighbour. Never fewer than the cards fill.
int CardRowsFor(int people) {
    const int gridRows = people + 2;
    int rows = gridRows / 2;
    if (gridRows % 2 == 1 && rows % 2 == 1) ++rows;
    return rows;
}

QString Step(int n) {
    // The step texts are fixed: a blank after the colon for steps 1 to 9 and 11 only.
    return (n < 10 || n == 11) ? QStringLiteral("ｶｰﾄﾞ作成 Step: %1").arg(n) : QStringLiteral("ｶｰﾄﾞ作成 Step:%1").arg(n);
}

// A file name in `folder` that nothing holds yet.
QString FreshPath(const QDir& folder, const QDateTime& now) {
    const QString stem = QStringLiteral("cards-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.filePath(stem + ".xlsx");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.xlsx").arg(stem).arg(n));
    return path;
}

// A card that will be printed: the person and the picture of the ID's barcode.
struct Card {
    const CardPerson* person;
    QByteArray png;
    QSizeF size;
};

class Build {
public:
    Build(const CardSheetInput& input, BarcodeSource& barcodes, const CardSheetHooks& hooks)
        : input_(input), barcodes_(barcodes), hooks_(hooks) {}

    CardSheetResult run(const QString& folderPath) {
        CardSheetResult result;
        const int total = int(input_.people.size());
        progress(0, total);
        if (!barcodes_.begin()) {
            result.error = QStringLiteral("バーコード作成プログラムを使えません。");
            result.detail = barcodes_.lastError();
            barcodes_.end();
            return result;
        }
        log(QStringLiteral("Kodrixｵﾌﾞｼﾞｪｸﾄ作成しました"));

        QDir folder(folderPath);
        if (!folder.mkpath(QStringLiteral("."))) {
            barcodes_.end();
            result.error = QStringLiteral("フォルダを作成できません：%1").arg(QDir::toNativeSeparators(folderPath));
            result.detail = QStringLiteral("mkpath failed: ") + folderPath;
            return result;
        }
        const bool drawn = draw(result);
        barcodes_.end();
        log(Step(25));
        if (!drawn) return result;

        const QString path = FreshPath(folder, hooks_.now ? hooks_.now() : QDateTime::currentDateTime());
        const QString unwritable = QStringLiteral("カードのファイルを書き込めません。フォルダ %1 に書き込めるか確かめてください。")
                                       .arg(QDir::toNativeSeparators(folderPath));
        {
            kv::xlsx::Workbook book(path);
            if (!fill(book)) {
                result.error = QStringLiteral("カードのシートを作成できません。");
                result.detail = book.errorString();
                return result;  // the unsaved workbook leaves nothing behind
            }
            if (!book.save()) {
                result.error = unwritable;
                result.detail = book.errorString();
                return result;
            }
        }
        log(Step(28));
        result.ok = true;
        result.path = path;
        return result;
    }

private:
    void log(const QString& text) {
        if (hooks_.log) hooks_.log(text);
    }
    void progress(int done, int total) {
        if (hooks_.progress) hooks_.progress(done, total);
    }

    // Every person's barcode: drawn into cards_, or left out with the reason. False when the
    // barcode maker failed (not only refused one code).
    bool draw(CardSheetResult& result) {
        const int total = int(input_.people.size());
        for (int k = 0; k < total; ++k) {
            const CardPerson& person = input_.people[size_t(k)];
            if (const QString why = Code39Refusal(person.id); !why.isEmpty()) {
                result.leftOut.push_back({person.id, person.name, why, {}});
            } else {
                const QByteArray png = barcodes_.barcodePng(person.id);
                const QSizeF size = kv::xlsx::DisplaySize(png);
                if (!size.isEmpty()) {
                    cards_.push_back({&person, png, size});
                } else if (png.isEmpty() && barcodes_.refusedCode()) {
                    result.leftOut.push_back({person.id, person.name,
                                              QStringLiteral("バーコード作成プログラムが描けないコードです"),
                                              barcodes_.lastError()});
                } else {
                    result.error = QStringLiteral("ID「%1」のバーコードを作成できません。").arg(person.id);
                    result.detail = barcodes_.lastError().isEmpty() ? QStringLiteral("no picture for ") + person.id
                                                                    : barcodes_.lastError();
                    return false;
                }
            }
            progress(k + 1, total);
        }
        return true;
    }

    bool fill(kv::xlsx::Workbook& book) {
        kv::xlsx::Worksheet* sheet = book.addSheet(kSheetName);
        if (!sheet) return false;
        log(Step(1));
        log(Step(2));
        log(Step(5));

        const int cardRows = CardRowsFor(int(cards_.size()));
        std::vector<int> breaks;
        for (int cardRow = 0; cardRow < cardRows; ++cardRow) {
            for (int line = 0; line < kRowsPerCard; ++line)
                if (!sheet->setRowHeight(cardRow * kRowsPerCard + line, kRowHeights[line])) return false;
            log(Step(6));
            if ((cardRow + 1) % kCardRowsPerPage == 0) {
                breaks.push_back((cardRow + 1) * kRowsPerCard);
                log(Step(7));
            }
        }
        if (!sheet->setHorizontalPageBreaks(breaks)) return false;

        for (int card = 0; card < 2; ++card)
            for (int i = 0; i < 3; ++i)
                if (!sheet->setColumnWidthPixels(card * 3 + i, card * 3 + i, kColumnPixels[i], &kSheetStyle))
                    return false;
        log(Step(8));
        log(Step(9));
        log(Step(10));
        if (!sheet->setPageSetup(CardPage())) return false;
        log(Step(11));

        for (size_t k = 0; k < cards_.size(); ++k)
            if (!card(*sheet, int(k))) return false;
        sheet->hideGridlines();
        log(Step(27));
        return true;
    }

    // The k-th card: card row k / 2, the left card for even k.
    bool card(kv::xlsx::Worksheet& sheet, int k) {
        const Card& c = cards_[size_t(k)];
        const CardPerson& person = *c.person;
        const bool left = k % 2 == 0;
        const int top = (k / 2) * kRowsPerCard;
        const int firstCol = left ? 0 : 3;
        const int textCol = firstCol + 1;
        log(Step(12));
        if (!sheet.setText(top + DeptLine, textCol, person.department + QLatin1Char(' '), kDeptStyle)) return false;
        log(Step(13));
        if (!sheet.setText(top + NameLine, textCol, person.name, kNameStyle)) return false;
        log(Step(14));
        if (!sheet.setText(top + Name1Line, textCol, input_.name1, kName1Style)) return false;
        log(Step(15));
        log(Step(16));
        if (!sheet.setText(top + Name2Line, textCol, input_.name2, kName2Style)) return false;
        log(Step(17));
        log(Step(18));
        log(Step(19));
        log(Step(20));
        log(Step(21));
        kv::xlsx::Picture picture;
        picture.png = c.png;
        // Centred over the card's width, at the top of the barcode's row.
        picture.xOffset = int(std::lround((kCardPixels - c.size.width()) / 2));
        picture.description = person.id;
        if (!sheet.insertPicture(top + BarcodeLine, firstCol, picture)) return false;
        log(Step(22));
        log(Step(left ? 23 : 24));
        return true;
    }

    const CardSheetInput& input_;
    BarcodeSource& barcodes_;
    const CardSheetHooks& hooks_;
    std::vector<Card> cards_;
};

}  // namespace

std::vector<CardPerson> CardPeopleFromGrid(int rowCount, const std::function<QString(int, int)>& cell) {
    std::vector<CardPerson> people;
    for (int row = 2; row < rowCount; ++row) people.push_back({cell(row, 0), cell(row, 1), cell(row, 3)});
    return people;
}

QString Code39Refusal(const QString& id) {
    // The barcode maker refuses these too, but in its own words and only after a round trip.
    static const QString kCode39 = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    if (id.trimmed().isEmpty()) return QStringLiteral("IDが空白です");
    for (qsizetype i = 0; i < id.size();) {
        const qsizetype n = id[i].isHighSurrogate() && i + 1 < id.size() ? 2 : 1;
        const QString ch = id.mid(i, n);
        if (n == 2 || !kCode39.contains(ch[0]))
            return (ch[0] >= u'a' && ch[0] <= u'z')
                       ? QStringLiteral("小文字「%1」は CODE39 で表せません").arg(ch)
                       : QStringLiteral("「%1」は CODE39 で表せない文字です").arg(ch);
        i += n;
    }
    return {};
}

KodrixBarcodeSource::~KodrixBarcodeSource() { end(); }

bool KodrixBarcodeSource::begin() {
    showAgain_ = false;
    if (!client_.Create()) {
        error_ = client_.LastError();
        return false;
    }
    // The build hides the window. One that the user has open comes back afterwards (where no
    // notification area is, nothing else would bring it back); one started for the build ends
    // with it and is not shown.
    showAgain_ = client_.WasRunning() && client_.Property(QStringLiteral("Visible")).toInt() != 0;
    if (!client_.PrepareForCardSheet()) {
        error_ = client_.LastError();
        return false;
    }
    return true;
}

QByteArray KodrixBarcodeSource::barcodePng(const QString& code) {
    refused_ = false;
    if (!client_.SetCode(code) || !client_.Execute()) {
        error_ = client_.LastError();
        refused_ = client_.LastErrorName() == QLatin1String(KodrixClient::NotDrawnError);
        return {};
    }
    const KodrixPicture picture = KodrixClient::TakePicture();
    if (picture.png.isEmpty()) {
        error_ = QStringLiteral("クリップボードに画像がありません");
        return {};
    }
    return picture.png;
}

void KodrixBarcodeSource::end() {
    if (showAgain_ && client_.IsCreated()) client_.Show(1);
    showAgain_ = false;
    client_.Release();
}

bool DesktopOpener::open(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

QString DefaultCardSheetFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

CardSheetResult MakeCardSheet(const CardSheetInput& input, BarcodeSource& barcodes, const QString& folder,
                              const CardSheetHooks& hooks) {
    return Build(input, barcodes, hooks).run(folder);
}

}  // namespace kp
