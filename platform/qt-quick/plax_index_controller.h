#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace fenk::qtquick {

// Runs the indexer program (`fenk-indexer rebuild`) as a child process,
// follows its standard-output protocol and adopts the generation it
// publishes under the index root; also adopts a generation published by an
// earlier run. It never opens the index for searching and never imports
// tracks. GUI thread only: the child's signals arrive there and nothing is
// locked. Every step is written to the session trace.
class FenkPlaxIndexController : public QObject {
    Q_OBJECT

public:
    // `developmentIndexer` is the indexer program of the build tree, tried
    // after the one beside the application; empty to try none.
    explicit FenkPlaxIndexController(QObject* parent = nullptr,
                                     QString developmentIndexer = builtIndexerProgram());
    // Stops a running child (up to 6 s), then the child object goes with the controller.
    ~FenkPlaxIndexController() override;

    // Starts a rebuild of `indexRoot` from the media roots, replacing a
    // running child. Blank roots are left out; without any media root or
    // index root nothing happens at all. The last argument is not used.
    void start(const QStringList& mediaRoots, const QString& indexRoot, int unused);
    // Terminates a running child, waits up to 3 s, then kills it and waits
    // up to 3 s more. The exit of a child stopped here reaches no handler.
    void stop();
    // Adopts the generation already published under `indexRoot`; true when
    // adopted. A generation of other media policies is refused with a status.
    bool loadCurrent(const QString& indexRoot);

    bool running() const;
    bool ready() const { return m_ready; }
    QString status() const { return m_status; }
    QString indexRoot() const { return m_indexRoot; }
    QString currentGeneration() const { return m_currentGeneration; }
    // The index root joined with the current generation; empty without one.
    QString currentGenerationPath() const;

    // The indexer program of this build tree, recorded when the build was configured.
    static QString builtIndexerProgram();

signals:
    void progress(int percent, quint64 processed, quint64 total, const QString& status);
    void updated(const QString& status);
    void unavailable(const QString& status);

private:
    QString resolveIndexerBinary() const;
    void consumeStandardOutput();
    void consumeStandardError();
    void loadPublishedGeneration(const QString& unused);
    void handleLine(const QByteArray& line);
    void handleProgress(const QByteArray& json);
    void handleError(QProcess::ProcessError error);
    void handleFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void becomeUnavailable(const QString& status);

    QProcess* m_process = nullptr;
    QStringList m_mediaRoots;
    QString m_indexRoot;
    QString m_currentGeneration;
    QString m_status = QStringLiteral("Plax fuzzy index not running");
    QByteArray m_outputBuffer;
    bool m_ready = false;
    int m_highestTracedPercent = -1;
    bool m_publishedInThisRun = false;
    QString m_developmentIndexer;
};

// True when the generation's manifest was written under the current
// companion-matching policy and karaoke-ZIP member limits. Any thread.
bool plaxGenerationUsesCurrentCompanionPolicy(const QString& generationDirectory);

} // namespace fenk::qtquick
