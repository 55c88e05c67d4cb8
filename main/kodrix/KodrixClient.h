#pragma once
// The barcode maker's automation object as the main program uses it: created by its class
// identifier (or program identifier), which leads to the barcode maker's name on the session
// bus; starting the barcode maker when none runs is the bus's work. Each object has a bus
// connection of its own, so the barcode maker counts it as one client, and a program that
// dies releases it with its connection.
//
// Every member returns false on failure with the reason in LastError(); nothing is shown.
// Typical use (the ID card sheet):
//   kp::KodrixClient k;
//   if (!k.Create() || !k.PrepareForCardSheet()) -> report k.LastError()
//   for each person: k.SetCode(id); k.Execute(); KodrixPicture p = k.TakePicture(); ...
//   k.Release();
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

namespace kp {

// The picture that Execute left on the clipboard, in the forms it was offered in.
struct KodrixPicture {
    QByteArray emf;  // image/x-emf (CopyType 1)
    QByteArray wmf;  // image/x-wmf, placeable (CopyType 2)
    QByteArray png;  // image/png (every kind; a bitmap's own form for CopyType 0)
    QImage image;    // the PNG decoded
    bool isNull() const { return png.isEmpty() && emf.isEmpty() && wmf.isEmpty(); }
};

class KodrixClient {
public:
    static constexpr const char* ClassId = "{BF19760E-20EF-472D-80E7-91B79450B669}";
    static constexpr const char* ProgId = "Kodrixcd.Auto";
    static constexpr const char* InterfaceId = "{740985A0-3860-471E-95EE-F8D50C930497}";

    KodrixClient();
    ~KodrixClient();  // releases the object
    KodrixClient(const KodrixClient&) = delete;
    KodrixClient& operator=(const KodrixClient&) = delete;

    // Creates the object: `classOrProgId` is the class identifier (any letter case, braces
    // optional) or "Kodrixcd.Auto". Starts the barcode maker when none runs. False when the
    // identifier is not the barcode maker's, there is no session bus, or the barcode maker is
    // not registered or does not answer.
    bool Create(const QString& classOrProgId = QString::fromLatin1(ClassId));
    bool IsCreated() const;
    // The barcode maker was running before Create (its window is someone's, not this object's).
    bool WasRunning() const { return wasRunning_; }
    // Ends this client's use of the object. A barcode maker started for it ends when its
    // last client has released.
    void Release();

    // The members the card sheet sets.
    bool Show(int mode);
    bool SetCodeType(int type);
    bool SetCopyType(int kind);
    bool SetBoxDraw(int flag);
    bool SetAddCodeChar(int flag);
    bool SetHeight(int height);
    bool SetHMargin(int margin);
    bool SetCode(const QString& code);
    // Draws the current code with the current settings; when it returns true the picture is
    // on the clipboard in the kind CopyType names. False when the code cannot be drawn (the
    // clipboard is then empty) or the call failed.
    bool Execute();
    // 1 when the file was written, 0 when not, -1 when the call failed.
    int SaveFile(const QString& fileName);

    // Any other member of IAuto by its name (int or QString values).
    bool SetProperty(const QString& name, const QVariant& value);
    QVariant Property(const QString& name);

    // Hidden window, CODE39, enhanced metafile, no frame, code characters, height 35, no
    // side margins: what the ID card sheet sets before its first Execute.
    bool PrepareForCardSheet();
    // Reads the picture from the clipboard (after Execute).
    static KodrixPicture TakePicture();

    QString LastError() const { return error_; }
    // The bus's name of the last failure; NotDrawnError when Execute could not draw the code, or
    // the code set was longer than the barcode maker takes.
    QString LastErrorName() const { return errorName_; }
    static constexpr const char* NotDrawnError = "org.kelvara.Kodrixcd.Error.NotDrawn";

private:
    bool call(const QString& member, const QList<QVariant>& args, QList<QVariant>* out = nullptr);
    bool setInt(const char* name, int value);

    QString connectionName_;
    bool wasRunning_ = false;
    QString error_;
    QString errorName_;
};

}  // namespace kp
