// One orvane-join at a time for a user: the first one listens on a local socket in
// the user's private lobby folder, and a second one hands its link (or none) to it
// and ends, instead of starting a second lobby that would fail on the lobby's window
// name. The first one brings its window or its table to the front.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace lobbyapp {

class JoinHandOff : public QObject {
    Q_OBJECT
public:
    // `folder`: the user's private lobby folder (made 0700 and checked).
    explicit JoinHandOff(QString folder, QObject* parent = nullptr);
    ~JoinHandOff() override;

    // Where the joins of a user meet: the lobby link's folder in $XDG_RUNTIME_DIR.
    // Without that variable each run's lobby link has a folder of its own, where a
    // later join would never find this one, while the client keeps its one-instance
    // lock in the user's runtime folder that Qt makes under the temporary folder
    // (0700, the user's): the joins meet there too, so that a second join hands its
    // link over rather than starting a client that stops at the first one's lock.
    // That folder not the user's own with mode 0700: the run's own, as before.
    static QString defaultFolder();

    enum class Outcome {
        First,    // no other join runs: this one listens now
        HandedOn, // a running join took the link: this one ends
        Failed,   // neither: `error` says why
    };
    // Becomes the join (holding the lock), or hands `link` (the text as given,
    // maybe empty) to the join that runs. Needs no application object.
    Outcome claimOrHandOn(const QString& link, QString* error);
    // The join that holds the lock listens for the links of later ones (with the
    // application object made); false with `error` when it cannot.
    bool listen(QString* error);

    // The socket's file and the lock that says who listens.
    QString socketPath() const;
    QString lockPath() const;
    // How long a second join waits for the first one's answer.
    static constexpr int kAnswerMs = 3000;
    // The longest link a peer may hand (the link's own checks come after).
    static constexpr int kMaxLinkBytes = 2048;

signals:
    // A second join handed this link (empty: it had none).
    void handed(const QString& link);

private:
    bool handOn(const QString& link, QString* error) const;
    void accept();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace lobbyapp
