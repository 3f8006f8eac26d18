#pragma once

#include "app/foundation/http/TransferLimits.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QIODevice;
class QNetworkRequest;

// Runs one reply to its end under its TransferLimits and judges it, for every
// transport of the request layer (requests, uploads, downloads):
// - the body is read as it arrives through a bounded read buffer, into memory
//   or straight into a device, and the transfer is aborted as soon as it passes
//   the cap or announces a Content-Length beyond it;
// - it is aborted after idleTimeoutMs without progress and after deadlineMs in
//   all, whatever trickles in (a time-out);
// - a status outside 2xx fails it (redirects are never followed); an HTTP error
//   status still reads its capped body so the server's message can be shown;
// - a compressed reply fails it (requests ask for identity), as does a
//   Content-Length sent twice with different values or not matched by the body,
//   a body of another size than the one expected, and, where framing is
//   required, a body without a length known beforehand.
// A bound of 0 in the limits is off. Made on the reply's thread right after
// the request was sent; emits ended()
// exactly once, after which failureText() gives the verdict.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    // Fills the network request for an address and its headers, asking the
    // peer for an unencoded body (so Qt inflates nothing by itself). Returns
    // the failure text when the request must not be sent: an address other
    // than http(s) (Qt would read file: and other schemes from this machine),
    // a header that fails HeaderField, or a secret (a "token" header, or one
    // the caller says the body carries) bound where SecretRoute forbids.
    static QString prepare(const QString& url, const QMap<QString, QString>& headers, QNetworkRequest* request,
                           bool carriesSecret = false);

    // Takes each chunk of a body as it arrives.
    using ChunkReader = std::function<void(const QByteArray& chunk)>;

    // With a null target the body is kept in memory (body()); otherwise every
    // chunk is written to the open target as it arrives.
    HttpTransfer(QNetworkReply* reply, const TransferLimits& limits, QIODevice* target = nullptr);
    // From now on every chunk of a 2xx body goes to the reader and none is
    // kept (nor written to a target); the body of an error status is still
    // kept, for the server's message. Call it before the reply's events run.
    void readChunks(ChunkReader chunkReader) { reader = std::move(chunkReader); }

    bool hasEnded() const { return over; }
    // Empty after a sound transfer; otherwise the error text of
    // HttpErrorMessage to report.
    QString failureText() const;
    // The body kept in memory (empty with a target).
    QByteArray body() const { return kept; }
    // The body bytes received so far.
    qint64 received() const { return receivedBytes; }

    // The most reply bytes any transfer of the process held at once (the kept
    // body and the chunk being read), for checking the caps. Qt's own read
    // buffer beneath is bounded by the read buffer size set on the reply, for
    // the body only: Qt reads the header whole before this layer sees any of
    // it, and goes on reading a header that never ends until the peer stops,
    // even after abort().
    static qint64 peakHeldBytes();
    static void resetPeakHeldBytes();

signals:
    void ended();

private slots:
    void checkHeaders();
    void readAvailable();
    void progress();
    // The idle time-out or the deadline.
    void timeUp();
    void finish();

private:
    enum class Fault { None, TimedOut, Refused, LocalWrite };

    void fail(Fault fault);
    void judgeEnd();

    QNetworkReply* reply;
    TransferLimits limits;
    QIODevice* target;
    ChunkReader reader;
    QTimer idle;
    QTimer deadline;
    QByteArray kept;
    qint64 receivedBytes = 0;
    qint64 declaredLength = -1;
    bool headersChecked = false;
    bool errorStatus = false;
    bool over = false;
    Fault fault = Fault::None;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};
