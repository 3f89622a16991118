/*
 * Ties the lifetime of librdkafka's C objects to C++ scopes, so an early return or an exception
 * still frees them.
 */
#pragma once

#include <memory>

#include <librdkafka/rdkafka.h>

// Owning pointers to librdkafka's objects, each released by its own destroy call.
namespace ovrel {

template <auto destroy>
struct KafkaDestroy {
    // T comes from the pointer, so a const object such as GroupList's fits the same deleter.
    // unique_ptr does not call it on null.
    template <typename T>
    void operator()(T* handle) const
    {
        destroy(handle);
    }
};

// After a call that takes the object over, as rd_kafka_new does with a conf when it succeeds, the
// handle must be released, or the object would be freed twice.
template <typename T, auto destroy>
using KafkaHandle = std::unique_ptr<T, KafkaDestroy<destroy>>;

using KafkaConf = KafkaHandle<rd_kafka_conf_t, rd_kafka_conf_destroy>;
using KafkaQueue = KafkaHandle<rd_kafka_queue_t, rd_kafka_queue_destroy>;
using KafkaTopic = KafkaHandle<rd_kafka_topic_t, rd_kafka_topic_destroy>;
using KafkaError = KafkaHandle<rd_kafka_error_t, rd_kafka_error_destroy>;
using KafkaHeaders = KafkaHandle<rd_kafka_headers_t, rd_kafka_headers_destroy>;
using PartitionList = KafkaHandle<rd_kafka_topic_partition_list_t, rd_kafka_topic_partition_list_destroy>;
using GroupList = KafkaHandle<rd_kafka_group_list const, rd_kafka_group_list_destroy>;
using AdminOptions = KafkaHandle<rd_kafka_AdminOptions_t, rd_kafka_AdminOptions_destroy>;
using ConfigResource = KafkaHandle<rd_kafka_ConfigResource_t, rd_kafka_ConfigResource_destroy>;
using NewTopic = KafkaHandle<rd_kafka_NewTopic_t, rd_kafka_NewTopic_destroy>;
using DeleteTopic = KafkaHandle<rd_kafka_DeleteTopic_t, rd_kafka_DeleteTopic_destroy>;
using GroupOffsetsRequest = KafkaHandle<rd_kafka_ListConsumerGroupOffsets_t, rd_kafka_ListConsumerGroupOffsets_destroy>;

}
