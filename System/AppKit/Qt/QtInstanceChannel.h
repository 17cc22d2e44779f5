#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sys {

// The application's per-user instance socket: the first start listens on it; a later start
// hands its arguments over and ends. Plain Unix-domain sockets watched by Qt's event loop;
// only the same user may connect (the socket is 0600 and the peer's credentials are checked
// on both sides), and what a peer may send is bounded.
//
// Nothing a peer does can wedge either side: the instance drops a peer that has not sent its
// whole message within a few seconds, reads a bounded number of peers at once (a new one
// sends the longest-waiting one away, and so does a lack of descriptors), and when accepting
// fails with nothing to free it pauses accepting for a moment instead of trying again at once. A later start waits a bounded time
// to connect and for the instance's answer ("ok"), which comes once its message is read.
class QtInstanceChannel : public QObject {
public:
    using Receiver = std::function<void(std::vector<std::string>)>;

    enum class HandOver {
        delivered,      // the running instance took the arguments
        nobodyListens,  // no instance runs (or its socket was left behind)
        noAnswer,       // an instance holds the socket but did not answer within the bound
    };

    // How long a later start waits, in all, to connect and to hear the instance's answer.
    static constexpr std::chrono::milliseconds kAnswerBound{5000};
    // How long the instance waits for a peer's whole message.
    static constexpr std::chrono::milliseconds kPeerBound{3000};
    // Peers read at once.
    static constexpr std::size_t kMaximumPeers = 32;

    // Sends `arguments` to the instance listening at `path`, waiting at most `bound`.
    static HandOver handOver(const std::string& path, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds bound = kAnswerBound);
    // Listens at `path`; null when that is not possible (the caller carries on as the only
    // instance). `receive` runs on the main thread with what each later start sent. With
    // `takeOver`, the socket of an instance that does not answer is replaced: later starts
    // reach this one.
    static std::unique_ptr<QtInstanceChannel> listen(const std::string& path, Receiver receive,
                                                     bool takeOver = false);

    ~QtInstanceChannel() override;

    // Peers being read now (for tests).
    std::size_t peerCount() const { return peers_.size(); }

private:
    QtInstanceChannel(int fd, std::string path, dev_t device, ino_t inode, Receiver receive);
    void accept();
    void pauseAccepting(std::chrono::milliseconds pause);
    void read(int fd);
    void drop(int fd);
    void dropOldest();

    int fd_;
    std::string path_;
    // The socket file this channel made: removed at the end only while it is still ours.
    dev_t device_;
    ino_t inode_;
    Receiver receive_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer resumeAccepting_;
    struct Peer {
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> deadline;
        std::string buffer;
        unsigned long long arrival = 0;
    };
    std::map<int, Peer> peers_;
    unsigned long long arrivals_ = 0;
};

}  // namespace sys
