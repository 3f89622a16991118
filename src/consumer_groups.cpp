#include "consumer_groups.h"

#include <memory>

namespace ovrel::consumer_groups {

namespace {

struct GroupListDeleter {
    void operator()(rd_kafka_group_list const* list) const { rd_kafka_group_list_destroy(list); }
};
using GroupList = std::unique_ptr<rd_kafka_group_list const, GroupListDeleter>;

// The blocking group listing; a name restricts it to that one group.
Result<GroupList, std::string> list_groups(rd_kafka_t* consumer, char const* group_name)
{
    rd_kafka_group_list const* raw_list = nullptr;
    auto error = rd_kafka_list_groups(consumer, group_name, &raw_list,
        static_cast<int>(connection::group_listing_timeout.count()));
    // A partial answer comes with a list that still has to be released.
    GroupList list(raw_list);
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return std::string(rd_kafka_err2str(error));
    return list;
}

}

BrokerInfo convert_broker(rd_kafka_metadata_broker_t const& broker, std::int32_t answering_broker_id)
{
    return BrokerInfo {
        .id = broker.id,
        .host = broker.host ? broker.host : "",
        .port = broker.port,
        .rack = std::nullopt,
        .is_controller = broker.id == answering_broker_id,
    };
}

ListBrokersResponse broker_list_from_metadata(rd_kafka_metadata_t const& metadata)
{
    ListBrokersResponse response;
    response.controller_id = metadata.orig_broker_id;
    for (int i = 0; i < metadata.broker_cnt; ++i)
        response.brokers.push_back(convert_broker(metadata.brokers[i], metadata.orig_broker_id));
    return response;
}

ClusterInfoResponse cluster_info_from_metadata(rd_kafka_metadata_t const& metadata, std::string const& cluster_id)
{
    ClusterInfoResponse response;
    response.cluster_id = cluster_id;
    response.controller_id = metadata.orig_broker_id;
    response.brokers = broker_list_from_metadata(metadata).brokers;
    response.topic_count = static_cast<std::uint64_t>(metadata.topic_cnt);
    for (int t = 0; t < metadata.topic_cnt; ++t) {
        auto const& topic = metadata.topics[t];
        response.total_partitions += static_cast<std::uint64_t>(topic.partition_cnt);
        for (int p = 0; p < topic.partition_cnt; ++p) {
            if (topic.partitions[p].isr_cnt < topic.partitions[p].replica_cnt)
                ++response.under_replicated_partitions;
        }
    }
    return response;
}

Result<ListBrokersResponse, std::string> list_brokers_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id, [](rd_kafka_t* consumer) -> Result<ListBrokersResponse, std::string> {
        auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
        if (!metadata)
            return "Failed to fetch cluster metadata: " + metadata.error();
        return broker_list_from_metadata(*metadata.value());
    });
}

Result<ClusterInfoResponse, std::string> get_cluster_info_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id, [&](rd_kafka_t* consumer) -> Result<ClusterInfoResponse, std::string> {
        auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
        if (!metadata)
            return "Failed to get metadata: " + metadata.error();
        return cluster_info_from_metadata(*metadata.value(), cluster_id);
    });
}

std::optional<std::string> find_protocol_version(std::vector<topics::DescribedConfigEntry> const& entries)
{
    for (auto const& entry : entries) {
        if (entry.name == "inter.broker.protocol.version")
            return entry.value;
    }
    return std::nullopt;
}

ConsumerGroup convert_group(rd_kafka_group_info const& group)
{
    return ConsumerGroup {
        .group_id = group.group ? group.group : "",
        .state = group.state ? group.state : "",
        .member_count = static_cast<std::uint64_t>(group.member_cnt),
        .total_lag = 0,
    };
}

ConsumerGroupMember convert_group_member(rd_kafka_group_member_info const& member)
{
    // The assignment and metadata bytes are not decoded.
    return ConsumerGroupMember {
        .member_id = member.member_id ? member.member_id : "",
        .client_id = member.client_id ? member.client_id : "",
        .client_host = member.client_host ? member.client_host : "",
        .assignments = {},
    };
}

Result<ListConsumerGroupsResponse, std::string> list_consumer_groups_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id,
        [](rd_kafka_t* consumer) -> Result<ListConsumerGroupsResponse, std::string> {
            auto list = list_groups(consumer, nullptr);
            if (!list)
                return "Failed to list consumer groups: " + list.error();
            ListConsumerGroupsResponse response;
            for (int i = 0; i < list.value()->group_cnt; ++i)
                response.groups.push_back(convert_group(list.value()->groups[i]));
            return response;
        });
}

Result<ConsumerGroupDetails, std::string> get_consumer_group_details_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& group_id)
{
    return connections.with_consumer(cluster_id,
        [&](rd_kafka_t* consumer) -> Result<ConsumerGroupDetails, std::string> {
            auto list = list_groups(consumer, group_id.c_str());
            if (!list)
                return "Failed to fetch consumer group: " + list.error();
            if (list.value()->group_cnt == 0)
                return "Consumer group '" + group_id + "' not found";
            // The listing is already restricted to the name.
            auto const& group = list.value()->groups[0];
            ConsumerGroupDetails details;
            details.group_id = group.group ? group.group : "";
            details.state = group.state ? group.state : "";
            details.protocol_type = group.protocol_type ? group.protocol_type : "";
            details.protocol = group.protocol ? group.protocol : "";
            for (int i = 0; i < group.member_cnt; ++i)
                details.members.push_back(convert_group_member(group.members[i]));
            return details;
        });
}

}
