#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A child process of the test: the rules helper or a system tool. Stopped and
// reaped when the object goes, so a failed assertion leaves nothing running.
class HelperProcess {
public:
    HelperProcess(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        m_started = m_process.waitForStarted(10000);
    }

    ~HelperProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return m_started; }
    QProcess& process() { return m_process; }

    // One line from the given channel without its line feed; empty after 20 s.
    QByteArray readLine(QProcess::ProcessChannel channel)
    {
        m_process.setReadChannel(channel);
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return {};
        }
        return m_process.readLine().chopped(1);
    }

    // Sends one command line and returns the helper's answer from standard error.
    QString command(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        m_process.waitForBytesWritten(10000);
        return QString::fromUtf8(readLine(QProcess::StandardError));
    }

    // Closes standard input and waits for the exit; true for a clean exit 0.
    bool finish()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(20000) && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Everything left on standard output, after `finish`.
    QByteArray remainingOutput()
    {
        m_process.setReadChannel(QProcess::StandardOutput);
        return m_process.readAll();
    }

private:
    QProcess m_process;
    bool m_started = false;
};
