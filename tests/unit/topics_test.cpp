/*
 * Checks how librdkafka's topic metadata and described configuration entries turn into the
 * program's own records. The metadata structs are filled by hand, so no broker is needed. The
 * underscore rule is tested alone and again through the topic conversion.
 */
#include <gtest/gtest.h>

#include "topics.h"

using ovrel::topics::DescribedConfigEntry;

namespace {

// The result points into both vectors, so they must outlive it and must not be resized while it is
// used. Non-const references match the struct's non-const pointers and keep temporaries out.
rd_kafka_metadata_partition_t partition_with(std::vector<std::int32_t>& replicas, std::vector<std::int32_t>& isrs)
{
    rd_kafka_metadata_partition_t partition {};
    partition.replicas = replicas.data();
    partition.replica_cnt = static_cast<int>(replicas.size());
    partition.isrs = isrs.data();
    partition.isr_cnt = static_cast<int>(isrs.size());
    return partition;
}

}

TEST(topic_records, a_name_is_internal_exactly_when_it_begins_with_two_underscores)
{
    struct Case {
        char const* name;
        bool internal;
    };
    // Both underscores must lead the name: one is not enough, and a trailing pair does not count.
    // Names shorter than the prefix must be handled too, down to the empty one.
    for (auto const& c : std::vector<Case> {
             { "__consumer_offsets", true },
             { "__", true },
             { "_schemas", false },
             { "orders__", false },
             { "_", false },
             { "o", false },
             { "", false },
         })
        EXPECT_EQ(ovrel::topics::is_internal_topic_name(c.name), c.internal) << '"' << c.name << '"';
}

TEST(topic_records, the_replication_factor_is_the_replica_count_of_the_first_listed_partition)
{
    std::vector<std::int32_t> three { 1, 2, 3 };
    std::vector<std::int32_t> two { 1, 2 };
    // The first partition has three replicas but two in sync, and the second has two of each. Only
    // the first one's replica count gives 3.
    std::vector<rd_kafka_metadata_partition_t> partitions { partition_with(three, two), partition_with(two, two) };
    rd_kafka_metadata_topic_t topic {};
    topic.topic = const_cast<char*>("__transaction_state");
    topic.partitions = partitions.data();
    topic.partition_cnt = 2;
    auto converted = ovrel::topics::convert_topic(topic);
    EXPECT_EQ(converted.name, "__transaction_state");
    EXPECT_EQ(converted.partition_count, 2);
    EXPECT_EQ(converted.replication_factor, 3);
    EXPECT_TRUE(converted.is_internal);

    // Here the partition pointer is null and the count 0, so the conversion must not look at a
    // first partition; the factor becomes 0.
    rd_kafka_metadata_topic_t empty {};
    empty.topic = const_cast<char*>("empty");
    auto without_partitions = ovrel::topics::convert_topic(empty);
    EXPECT_EQ(without_partitions.partition_count, 0);
    EXPECT_EQ(without_partitions.replication_factor, 0);
    EXPECT_FALSE(without_partitions.is_internal);
}

TEST(topic_records, a_config_entry_is_default_only_when_its_source_is_the_default_configuration)
{
    struct Case {
        DescribedConfigEntry entry;
        ovrel::ConfigEntry expected;
    };
    // A value the broker withholds arrives as nullopt and becomes an empty string, whatever the
    // source. The dynamic broker-wide default has "default" in its name yet does not count as the
    // default configuration.
    std::vector<Case> cases {
        { { "retention.ms", "1000", RD_KAFKA_CONFIG_SOURCE_DYNAMIC_TOPIC_CONFIG }, { "retention.ms", "1000", false } },
        { { "segment.bytes", "1073741824", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG }, { "segment.bytes", "1073741824", true } },
        { { "ssl.key.password", std::nullopt, RD_KAFKA_CONFIG_SOURCE_STATIC_BROKER_CONFIG }, { "ssl.key.password", "", false } },
        { { "sasl.jaas.config", std::nullopt, RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG }, { "sasl.jaas.config", "", true } },
        { { "log.dirs", "/data", RD_KAFKA_CONFIG_SOURCE_DYNAMIC_DEFAULT_BROKER_CONFIG }, { "log.dirs", "/data", false } },
    };
    for (auto const& c : cases) {
        auto converted = ovrel::topics::convert_config_entry(c.entry);
        EXPECT_EQ(converted.name, c.expected.name);
        EXPECT_EQ(converted.value, c.expected.value) << c.entry.name;
        EXPECT_EQ(converted.is_default, c.expected.is_default) << c.entry.name;
    }
}
