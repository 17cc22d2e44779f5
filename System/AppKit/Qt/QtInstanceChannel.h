#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sys {

// The application's per-user instance socket: the first start listens on it; a later start
// hands its arguments over and ends. Plain Unix-domain sockets watched by Qt's event loop;
// only the same user may connect (the socket is 0600 and the peer's credentials are checked
// on both sides), and what a peer may send is bounded.
class QtInstanceChannel : public QObject {
public:
    using Receiver = std::function<void(std::vector<std::string>)>;

    // Sends `arguments` to the instance listening at `path`; true when it took them.
    static bool handOver(const std::string& path, const std::vector<std::string>& arguments);
    // Listens at `path`; null when that is not possible (the caller carries on as the only
    // instance). `receive` runs on the main thread with what each later start sent.
    static std::unique_ptr<QtInstanceChannel> listen(const std::string& path, Receiver receive);

    ~QtInstanceChannel() override;

private:
    QtInstanceChannel(int fd, std::string path, Receiver receive);
    void accept();
    void read(int fd);
    void drop(int fd);

    int fd_;
    std::string path_;
    Receiver receive_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct Peer {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string buffer;
    };
    std::map<int, Peer> peers_;
};

}  // namespace sys
