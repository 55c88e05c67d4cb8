/*
 * Runs unzip to pull single parts out of a written workbook, flattens each part into a list of
 * elements in document order, and folds those lists into one SheetParts. ReadSheet reads the
 * workbook, shared strings, styles, first worksheet, first drawing and that drawing's relations in
 * that order. The order matters because cell texts need the shared-string list, and cell formats
 * need the style list, before the worksheet is walked. The flat list has no end markers, so each
 * reader keeps track of its section from the last start element it saw.
 */
#pragma once
// What a written .xlsx holds, read back with unzip: the sheet's cells, rows, columns, page
// breaks and page setup, the pictures' anchors, and the fonts and alignments of the cells.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace kptest {

// Prints one entry to standard output with unzip -p and returns those bytes, waiting at most 20 s.
// Only standard output is read, so nothing unzip writes to standard error enters the result.
inline QByteArray Unzip(const QString& xlsx, const QString& entry) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, entry});
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// Lists the archive's entry names, one per line of unzip -Z1; SkipEmptyParts drops the empty piece
// after the last newline.
inline QStringList ZipEntries(const QString& xlsx) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), xlsx});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Every element of an XML part in document order, with its attributes and its own text.
struct XmlElement {
    QString name;  // local name
    QHash<QString, QString> attrs;
    // Only the character data seen while this element is the innermost open one, so a parent's
    // text holds the whitespace between its children but none of their text.
    QString text;
    // Number of elements open around this one, 0 for the root.
    int depth = 0;
};

inline std::vector<XmlElement> ReadXml(const QByteArray& xml) {
    std::vector<XmlElement> out;
    // Holds indexes into out rather than pointers, because push_back may move the elements; its
    // top receives character data and is popped at each end tag.
    std::vector<size_t> open;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            XmlElement e;
            e.name = r.name().toString();
            e.depth = int(open.size());
            for (const QXmlStreamAttribute& a : r.attributes()) e.attrs.insert(a.name().toString(), a.value().toString());
            out.push_back(e);
            open.push_back(out.size() - 1);
        } else if (r.isCharacters() && !open.empty()) {
            out[open.back()].text += r.text();
        } else if (r.isEndElement() && !open.empty()) {
            open.pop_back();
        }
    }
    return out;
}

// One cellXfs entry resolved to its font's name and size, plus its alignment.
struct CellFormat {
    QString font;
    double size = 0;
    QString horizontal, vertical;  // empty: the default
};

struct Anchor {
    // 0-based cell of the picture's from corner, -1 until a from element is read; the offsets and
    // cx/cy are in EMU.
    int col = -1, row = -1;
    qint64 colOff = 0, rowOff = 0, cx = 0, cy = 0;
    QString description;
    QString media;  // the picture's part, "xl/media/imageN.png"
};

struct SheetParts {
    QString sheetName;
    QMap<QString, QString> cells;          // "B1" -> text
    QMap<QString, CellFormat> formats;     // "B1" -> its format
    QMap<int, double> rowHeights;          // 1-based row -> points
    std::vector<std::pair<int, double>> columns;  // (1-based column, width in characters)
    std::vector<int> breaks;               // brk ids
    QHash<QString, QString> pageSetup, margins;
    bool fitToPage = false;
    QString showGridLines;
    std::vector<Anchor> pictures;
    QString error;
};

inline SheetParts ReadSheet(const QString& xlsx) {
    SheetParts s;
    // Keeps the name of the last sheet element seen.
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/workbook.xml")))
        if (e.name == "sheet") s.sheetName = e.attrs.value("name");

    QStringList strings;
    // One entry per t element in document order, so a cell's v value indexes this list.
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/sharedStrings.xml")))
        if (e.name == "t") strings << e.text;

    std::vector<CellFormat> xfs;
    std::vector<std::pair<QString, double>> fonts;
    // True from a cellXfs start until the next cellStyleXfs or cellStyles start; with no end
    // events, these start tags bound the section.
    bool inCellXfs = false;
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/styles.xml"))) {
        if (e.name == "font") fonts.push_back({});
        // sz and name always go to the font opened last.
        if (e.name == "sz" && !fonts.empty()) fonts.back().second = e.attrs.value("val").toDouble();
        if (e.name == "name" && !fonts.empty()) fonts.back().first = e.attrs.value("val");
        if (e.name == "cellStyleXfs") inCellXfs = false;
        if (e.name == "cellXfs") inCellXfs = true;
        if (e.name == "cellStyles") inCellXfs = false;
        if (inCellXfs && e.name == "xf") {
            // fontId picks a font by position; at() throws when it is out of range.
            const auto& f = fonts.at(size_t(e.attrs.value("fontId").toInt()));
            xfs.push_back({f.first, f.second, {}, {}});
        }
        // An alignment element applies to the xf read just before it.
        if (inCellXfs && e.name == "alignment" && !xfs.empty()) {
            xfs.back().horizontal = e.attrs.value("horizontal");
            xfs.back().vertical = e.attrs.value("vertical");
        }
    }

    QString cellRef;
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/worksheets/sheet1.xml"))) {
        // A missing showGridLines means the lines are shown, hence the default "1".
        if (e.name == "sheetView") s.showGridLines = e.attrs.value("showGridLines", "1");
        if (e.name == "pageSetUpPr") s.fitToPage = e.attrs.value("fitToPage") == "1";
        if (e.name == "col") {
            const int min = e.attrs.value("min").toInt(), max = e.attrs.value("max").toInt();
            // A col range becomes one pair per column, e.g. min 2, max 4, width 21 gives (2,21),
            // (3,21), (4,21).
            for (int c = min; c <= max; ++c) s.columns.push_back({c, e.attrs.value("width").toDouble()});
        }
        // Rows without ht are skipped, so rowHeights holds only the heights that were set.
        if (e.name == "row" && e.attrs.contains("ht")) s.rowHeights[e.attrs.value("r").toInt()] = e.attrs.value("ht").toDouble();
        if (e.name == "c") {
            cellRef = e.attrs.value("r");
            // A cell without s takes style 0; cellRef stays set for the v that follows.
            s.formats[cellRef] = xfs.at(size_t(e.attrs.value("s", "0").toInt()));
        }
        // Every v is read as a shared-string index; an index past the list gives an empty text.
        if (e.name == "v" && !cellRef.isEmpty()) s.cells[cellRef] = strings.value(e.text.toInt());
        if (e.name == "brk") s.breaks.push_back(e.attrs.value("id").toInt());
        if (e.name == "pageSetup") s.pageSetup = e.attrs;
        if (e.name == "pageMargins") s.margins = e.attrs;
    }

    // The first drawing holds the sheet's pictures.
    Anchor* a = nullptr;
    QString inside;
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/drawings/drawing1.xml"))) {
        // Each anchor starts a new picture; a is re-pointed after every push_back because that may
        // move the elements.
        if (e.name == "twoCellAnchor" || e.name == "oneCellAnchor") {
            s.pictures.push_back({});
            a = &s.pictures.back();
            inside.clear();
        }
        // Elements before the first anchor are skipped.
        if (!a) continue;
        // inside remembers whether from or to was the last opened, since there are no end events;
        // col and row under to are ignored.
        if (e.name == "from" || e.name == "to") inside = e.name;
        if (inside == "from") {
            if (e.name == "col") a->col = e.text.toInt();
            if (e.name == "row") a->row = e.text.toInt();
            if (e.name == "colOff") a->colOff = e.text.toLongLong();
            if (e.name == "rowOff") a->rowOff = e.text.toLongLong();
        }
        // The cx test skips ext elements without a size; the last ext with cx in an anchor wins.
        if (e.name == "ext" && e.attrs.contains("cx")) {
            a->cx = e.attrs.value("cx").toLongLong();
            a->cy = e.attrs.value("cy").toLongLong();
        }
        if (e.name == "cNvPr") a->description = e.attrs.value("descr");
        if (e.name == "blip") a->media = e.attrs.value("embed");  // a relation id until resolved below
    }
    QHash<QString, QString> targets;
    for (const XmlElement& e : ReadXml(Unzip(xlsx, "xl/drawings/_rels/drawing1.xml.rels")))
        if (e.name == "Relationship") targets.insert(e.attrs.value("Id"), e.attrs.value("Target"));
    // Targets are relative to xl/drawings, e.g. ../media/image1.png becomes xl/media/image1.png;
    // an id with no relationship yields just xl/.
    for (Anchor& p : s.pictures) p.media = "xl/" + targets.value(p.media).remove(QRegularExpression("^\\.\\./"));
    return s;
}

}  // namespace kptest
