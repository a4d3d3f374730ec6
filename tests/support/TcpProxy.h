#pragma once

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A peer between a test's connection and the PostgreSQL server of the environment (PGHOST,
// PGPORT): it listens on 127.0.0.1 and passes bytes both ways on a thread of its own, until
// told to lose the server's next answer (the connection is closed instead, after the server
// did the work) or to stall (nothing passes and no new connection is served, while every
// socket stays open, as with a server whose processes stopped).
class TcpProxy
{
public:
    TcpProxy();
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    std::uint16_t port() const { return m_port; }
    // The next bytes the server sends on any connection are dropped, and that connection closed.
    void loseNextAnswer() { m_loseAnswer = true; }
    int answersLost() const { return m_answersLost; }
    // The server's answer to the next client message that holds `marker` (a COMMIT, say) is
    // dropped and that connection closed, after the server did the work.
    void loseAnswerTo(const QByteArray& marker);
    void stall() { m_stalled = true; }
    void resume() { m_stalled = false; }
    // As a server that restarts: every connection is closed now, and each new one at once, until
    // up().
    void down() { m_down = true; }
    void up() { m_down = false; }
    // Nothing passes on the connections open now, which stay open, while new ones are served
    // (a stuck path to one program, a pooler that hangs on its sessions).
    void stallOpen() { m_stallOpen = true; }
    // The connections stalled so pass bytes again.
    void resumeOpen() { m_resumeOpen = true; }
    // The next COMMIT a client sends reaches the server, which commits; its answer is then lost:
    // by a cut (that connection closed as the answer comes) or by a hang (from then on nothing
    // passes and no new connection is served, as stall(), until resume()). Withheld: the COMMIT
    // never reaches the server; that connection passes nothing more, its session left inside the
    // transaction, while new connections are served.
    // Answered_Then_Hang: the COMMIT and its answer pass, then the server hangs at once (as
    // Hang, after the client heard that it committed).
    enum class AfterCommit { Passes, Cut, Hang, Withheld, Answered_Then_Hang };
    void loseNextCommitAnswer(AfterCommit how) { m_afterCommit = int(how); }
    int commitAnswersLost() const { return m_commitAnswersLost; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool loseAnswer = false;
        bool stalled = false;
        bool cutAnswer = false; // the server's answer to the COMMIT passed is dropped and the pair closed
        bool hangAfterAnswer = false; // the server's answer to the COMMIT passes, then nothing more
    };
    void run();
    int connectServer() const;
    void closePair(Pair& pair);
    // Whether `bytes` from a client end a COMMIT whose answer is to be lost; notes the cut.
    bool commitPassing(const char* bytes, long size, Pair& pair);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::atomic<bool> m_loseAnswer{false};
    std::atomic<int> m_answersLost{0};
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_down{false};
    std::mutex m_markerMutex;
    QByteArray m_marker;
    std::atomic<bool> m_stallOpen{false};
    std::atomic<bool> m_resumeOpen{false};
    std::atomic<int> m_afterCommit{0};
    std::atomic<int> m_commitAnswersLost{0};
    std::atomic<bool> m_stop{false};
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};
