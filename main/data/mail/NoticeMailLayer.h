#pragma once
// The three mail-layer calls SendInOutMail makes, replaceable so tests can record what the
// notice hands over without a mail server.
#include <QString>
#include <functional>

namespace kp {

struct NoticeMailLayer {
    std::function<QString(const QString& server, const QString& recipients, const QString& sender,
                          const QString& subject, const QString& body, const QString& files)>
        SendMail;
    std::function<QString(const QString& resultFile, const QString& server, const QString& recipients,
                          const QString& sender, const QString& subject, const QString& body,
                          const QString& files)>
        SendMailEx;
    std::function<QString(const QString& popServer, const QString& user, const QString& password,
                          const QString& command, const QString& resultFile)>
        RcvMail;
};

// Replaces the layer for later calls; a default-constructed value restores kv::mail's functions.
void SetNoticeMailLayer(NoticeMailLayer layer);

}  // namespace kp
