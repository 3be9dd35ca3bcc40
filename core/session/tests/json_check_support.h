#pragma once

// An independent judge of reply documents: Python's json module, run as a
// child process over a file of documents, one per line. Strict: the bytes
// must be UTF-8 and NaN or Infinity are refused.

#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenk::core::testing {

inline constexpr char kPythonJsonCheck[] =
    "import json,sys\n"
    "def refuse(name):\n"
    "    raise ValueError('not JSON: ' + name)\n"
    "lines = sys.stdin.buffer.read().split(b'\\n')[:-1]\n"
    "for number, line in enumerate(lines, 1):\n"
    "    try:\n"
    "        value = json.loads(line.decode('utf-8'), parse_constant=refuse)\n"
    "        if not isinstance(value, dict):\n"
    "            raise ValueError('not an object')\n"
    "    except Exception as error:\n"
    "        sys.stdout.write('document %d: %s\\n' % (number, error))\n"
    "        sys.exit(1)\n"
    "sys.stdout.write('ok %d\\n' % len(lines))\n";

// "ok N" when every document is one JSON object, else Python's complaint
// about the first one that is not. Documents must not hold a raw line feed
// (JSON replies never do: line feeds inside strings are escaped).
inline std::string pythonJsonVerdict(const std::vector<std::string>& documents)
{
    char pattern[] = "/tmp/fenk-json-check-XXXXXX";
    const int input = ::mkstemp(pattern);
    if (input < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    std::string bytes;
    for (const std::string& document : documents) {
        if (document.find('\n') != std::string::npos) {
            ::close(input);
            ::unlink(pattern);
            return "document holds a raw line feed";
        }
        bytes += document;
        bytes += '\n';
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(input, bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            ::close(input);
            ::unlink(pattern);
            throw std::runtime_error("write failed");
        }
        done += static_cast<std::size_t>(written);
    }
    ::lseek(input, 0, SEEK_SET);
    int output[2];
    if (::pipe(output) != 0) {
        ::close(input);
        ::unlink(pattern);
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input, 0);
        ::dup2(output[1], 1);
        ::close(output[0]);
        ::close(output[1]);
        ::close(input);
        ::execl("/usr/bin/python3", "python3", "-c", kPythonJsonCheck, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(input);
    ::unlink(pattern);
    std::string verdict;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        verdict.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return verdict.empty() ? "python3 failed" : verdict;
    }
    if (!verdict.empty() && verdict.back() == '\n') {
        verdict.pop_back();
    }
    return verdict;
}

// Sets the process locale (numbers with a decimal comma) for a scope.
class ProcessLocale {
public:
    explicit ProcessLocale(const char* name)
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previous = previous != nullptr ? previous : "C";
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool active() const noexcept { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace fenk::core::testing
