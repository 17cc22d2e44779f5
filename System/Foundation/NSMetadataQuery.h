#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/NSMetadataItem.h"
#include "System/Foundation/NSPredicate.h"

namespace sys {

inline constexpr const char* NSMetadataQueryDidStartGatheringNotification =
    "NSMetadataQueryDidStartGatheringNotification";
inline constexpr const char* NSMetadataQueryGatheringProgressNotification =
    "NSMetadataQueryGatheringProgressNotification";
inline constexpr const char* NSMetadataQueryDidFinishGatheringNotification =
    "NSMetadataQueryDidFinishGatheringNotification";
inline constexpr const char* NSMetadataQueryDidUpdateNotification =
    "NSMetadataQueryDidUpdateNotification";

inline constexpr const char* NSMetadataQueryUbiquitousDocumentsScope =
    "NSMetadataQueryUbiquitousDocumentsScope";
inline constexpr const char* NSMetadataQueryUbiquitousDataScope = "NSMetadataQueryUbiquitousDataScope";
inline constexpr const char* NSMetadataQueryAccessibleUbiquitousExternalDocumentsScope =
    "NSMetadataQueryAccessibleUbiquitousExternalDocumentsScope";

// A live search of the user's cloud drive (UbiquitousStore) for the item a path predicate
// names. Once started it gathers on its operation queue (the main queue unless set),
// posting did-start and did-finish gathering on the default notification centre with the
// query as object, then did-update whenever an item of the drive changes, until stopped.
// Every ubiquitous scope covers the whole drive; a query without one finds nothing.
class NSMetadataQuery : public std::enable_shared_from_this<NSMetadataQuery> {
public:
    static std::shared_ptr<NSMetadataQuery> make();
    ~NSMetadataQuery();
    NSMetadataQuery(const NSMetadataQuery&) = delete;
    NSMetadataQuery& operator=(const NSMetadataQuery&) = delete;

    void setOperationQueue(DispatchQueue queue);
    void setSearchScopes(std::vector<std::string> scopes);
    void setPredicate(NSPredicate predicate);

    // False when already started or without a predicate.
    bool start();
    void stop();
    bool isStarted() const;

    std::vector<NSMetadataItem> results() const;

private:
    NSMetadataQuery() = default;
    void post(const char* name) const;
    void gather();
    void update();

    mutable std::mutex mutex_;
    DispatchQueue queue_ = DispatchQueue::main();
    std::vector<std::string> scopes_;
    std::optional<NSPredicate> predicate_;
    bool started_ = false;
    bool stopped_ = false;
    int changeHandler_ = 0;
    std::vector<NSMetadataItem> results_;
};

}  // namespace sys
