// Kafka's own AdminClient, run with the broker's jars (java -cp 'jars/*' this file):
// makes the many topics and groups the scale benchmark and its end-to-end test
// need, quickly, in batches, and times the AdminClient's own listings beside
// the application's.
//
//   topics <bootstrap> <prefix> <count> <partitions>   create <prefix>NNNNN, done once the metadata lists them all
//   delete <bootstrap> <prefix>                        delete every topic named <prefix>...
//   groups <bootstrap> <topic> <prefix> <count>        groups <prefix>NNNNN committed at offset 0 of partition 0
//   list-topics <bootstrap>                            prints: topics <n> <ms>
//   list-groups <bootstrap>                            prints: groups <n> <ms> (with every group's offsets)
//   describe <bootstrap> <topic>                       prints: describe <partitions> <ms> (with both ends of every partition)
import java.util.*;
import java.util.concurrent.*;
import java.util.stream.*;
import org.apache.kafka.clients.admin.*;
import org.apache.kafka.clients.consumer.OffsetAndMetadata;
import org.apache.kafka.common.KafkaFuture;
import org.apache.kafka.common.TopicPartition;

public class ScaleBenchAdmin {
  static final int BATCH = 500;
  static final int GROUPS_IN_FLIGHT = 200;

  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: topics|delete|groups|list-topics|list-groups|describe <bootstrap> ...");
      System.exit(2);
    }
    Properties props = new Properties();
    props.put(AdminClientConfig.BOOTSTRAP_SERVERS_CONFIG, args[1]);
    props.put(AdminClientConfig.REQUEST_TIMEOUT_MS_CONFIG, "120000");
    props.put(AdminClientConfig.DEFAULT_API_TIMEOUT_MS_CONFIG, "600000");
    try (Admin admin = Admin.create(props)) {
      long start = System.nanoTime();
      switch (args[0]) {
        case "topics" -> createTopics(admin, args[2], Integer.parseInt(args[3]), Integer.parseInt(args[4]));
        case "delete" -> deleteTopics(admin, args[2]);
        case "groups" -> createGroups(admin, args[2], args[3], Integer.parseInt(args[4]));
        case "list-topics" -> {
          int n = admin.listTopics(new ListTopicsOptions().listInternal(true)).names().get().size();
          System.out.println("topics " + n + " " + ms(start));
        }
        case "list-groups" -> {
          Collection<ConsumerGroupListing> groups = admin.listConsumerGroups().all().get();
          Map<String, ListConsumerGroupOffsetsSpec> specs = new HashMap<>();
          for (ConsumerGroupListing group : groups) specs.put(group.groupId(), new ListConsumerGroupOffsetsSpec());
          if (!specs.isEmpty()) admin.listConsumerGroupOffsets(specs).all().get();
          System.out.println("groups " + groups.size() + " " + ms(start));
        }
        case "describe" -> {
          TopicDescription topic = admin.describeTopics(List.of(args[2])).allTopicNames().get().get(args[2]);
          Map<TopicPartition, OffsetSpec> earliest = new HashMap<>(), latest = new HashMap<>();
          topic.partitions().forEach(p -> {
            earliest.put(new TopicPartition(args[2], p.partition()), OffsetSpec.earliest());
            latest.put(new TopicPartition(args[2], p.partition()), OffsetSpec.latest());
          });
          admin.listOffsets(earliest).all().get();
          admin.listOffsets(latest).all().get();
          System.out.println("describe " + topic.partitions().size() + " " + ms(start));
        }
        default -> {
          System.err.println("unknown command " + args[0]);
          System.exit(2);
        }
      }
    }
  }

  static long ms(long start) {
    return (System.nanoTime() - start) / 1_000_000;
  }

  static String numbered(String prefix, int index) {
    return String.format("%s%05d", prefix, index);
  }

  static void createTopics(Admin admin, String prefix, int count, int partitions) throws Exception {
    long start = System.nanoTime();
    for (int from = 0; from < count; from += BATCH) {
      List<NewTopic> batch = IntStream.range(from, Math.min(count, from + BATCH))
          .mapToObj(i -> new NewTopic(numbered(prefix, i), partitions, (short) 1))
          .collect(Collectors.toList());
      admin.createTopics(batch).all().get();
    }
    // The brokers' metadata follows the controller a little later; a listing made before would miss some.
    for (;;) {
      Set<String> names = admin.listTopics().names().get();
      if (IntStream.range(0, count).allMatch(i -> names.contains(numbered(prefix, i)))) break;
      Thread.sleep(200);
    }
    System.out.println("created " + count + " topics of " + partitions + " partitions in " + ms(start) + " ms");
  }

  static void deleteTopics(Admin admin, String prefix) throws Exception {
    List<String> names = admin.listTopics().names().get().stream().filter(n -> n.startsWith(prefix)).collect(Collectors.toList());
    for (int from = 0; from < names.size(); from += BATCH) {
      admin.deleteTopics(names.subList(from, Math.min(names.size(), from + BATCH))).all().get();
    }
    System.out.println("deleted " + names.size() + " topics");
  }

  static void createGroups(Admin admin, String topic, String prefix, int count) throws Exception {
    long start = System.nanoTime();
    Map<TopicPartition, OffsetAndMetadata> commit = Map.of(new TopicPartition(topic, 0), new OffsetAndMetadata(0));
    Deque<KafkaFuture<Void>> inFlight = new ArrayDeque<>();
    for (int i = 0; i < count; i++) {
      inFlight.add(admin.alterConsumerGroupOffsets(numbered(prefix, i), commit).all());
      if (inFlight.size() >= GROUPS_IN_FLIGHT) inFlight.removeFirst().get();
    }
    for (KafkaFuture<Void> future : inFlight) future.get();
    System.out.println("created " + count + " groups in " + ms(start) + " ms");
  }
}
