/*
 * Checks that the queue runs one job at a time and starts the next only when the running job's
 * Finish is called. Jobs made by the Jobs helper only record their name and keep their Finish, so
 * a test ends them by calling finishes[i], where i is the order of starting. The later tests cover
 * the waiting limit, jobs that end before they return, repeated Finish calls, and a queue
 * destroyed with work pending.
 */
#include "printing/print_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kavru::printing {
namespace {

// Jobs that note their start and keep their Finish for the test to call.
struct Jobs {
  std::vector<std::string> started;
  std::vector<PrintQueue::Finish> finishes;

  PrintQueue::Job job(std::string name) {
    // The job holds a pointer to this Jobs, which must stay in place for as long as the queue may
    // still start the job.
    return [this, name](PrintQueue::Finish finish) {
      started.push_back(name);
      finishes.push_back(std::move(finish));
    };
  }
};

TEST(PrintQueue, JobsRunOneAtATimeInOrder) {
  PrintQueue queue;
  Jobs jobs;
  EXPECT_FALSE(queue.running());
  ASSERT_TRUE(queue.enqueue(jobs.job("a")));
  ASSERT_TRUE(queue.enqueue(jobs.job("b")));
  ASSERT_TRUE(queue.enqueue(jobs.job("c")));
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(queue.running());
  // The first job started inside enqueue, so it counts as running and only b and c are waiting.
  EXPECT_EQ(queue.waiting(), 2u);

  jobs.finishes[0]();
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a", "b"}));
  jobs.finishes[1]();
  jobs.finishes[2]();
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(queue.waiting(), 0u);

  // An idle queue starts the next job at once.
  ASSERT_TRUE(queue.enqueue(jobs.job("d")));
  EXPECT_EQ(jobs.started.back(), "d");
}

TEST(PrintQueue, RefusesMoreThanItsLimitWaiting) {
  // The limit counts waiting jobs and not the running one, so a limit of 2 takes three jobs and
  // refuses the fourth.
  PrintQueue queue(2);
  Jobs jobs;
  ASSERT_TRUE(queue.enqueue(jobs.job("running")));
  ASSERT_TRUE(queue.enqueue(jobs.job("first waiting")));
  ASSERT_TRUE(queue.enqueue(jobs.job("second waiting")));
  auto refused = queue.enqueue(jobs.job("refused"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "too many receipts are waiting for the printer");
  EXPECT_EQ(queue.waiting(), 2u);

  jobs.finishes[0]();
  ASSERT_TRUE(queue.enqueue(jobs.job("taken")));
  // Each call starts the next job, which stores its own Finish at index i + 1 before the loop gets
  // there.
  for (int i = 1; i <= 3; ++i) jobs.finishes[i]();
  EXPECT_EQ(jobs.started,
            (std::vector<std::string>{"running", "first waiting", "second waiting", "taken"}));
  EXPECT_EQ(PrintQueue::kWaitingLimit, 16u);
}

TEST(PrintQueue, AWaitingLimitOfZeroStillRunsOneJob) {
  PrintQueue queue(0);
  Jobs jobs;
  EXPECT_TRUE(queue.enqueue(jobs.job("a")));
  // With no place to wait, a job is accepted only when it can start at once.
  EXPECT_FALSE(queue.enqueue(jobs.job("b")));
  jobs.finishes[0]();
  EXPECT_TRUE(queue.enqueue(jobs.job("c")));
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a", "c"}));
}

TEST(PrintQueue, JobsThatEndAtOnceRunInALoopNotARecursion) {
  // Enough jobs that a stack frame each would overflow the stack.
  constexpr int kJobs = 200000;
  PrintQueue queue(kJobs);
  Jobs holder;
  // The holder keeps the queue busy while the others pile up, so that all of them run from the
  // single Finish call below.
  ASSERT_TRUE(queue.enqueue(holder.job("holder")));
  int ran = 0;
  for (int i = 0; i < kJobs; ++i) {
    ASSERT_TRUE(queue.enqueue([&ran, i](PrintQueue::Finish finish) {
      EXPECT_EQ(ran, i);
      ++ran;
      finish();
    }));
  }
  holder.finishes[0]();
  EXPECT_EQ(ran, kJobs);
  EXPECT_FALSE(queue.running());

  // A job that queues the next one from inside itself, then ends.
  PrintQueue chain;
  int links = 0;
  std::function<void(PrintQueue::Finish)> link = [&](PrintQueue::Finish finish) {
    // The next link is queued while this one still runs, so it has to wait until finish() is
    // called.
    if (++links < kJobs) {
      EXPECT_TRUE(chain.enqueue(link));
    }
    finish();
  };
  ASSERT_TRUE(chain.enqueue(link));
  // The whole chain has run by the time the first enqueue returns.
  EXPECT_EQ(links, kJobs);
  EXPECT_FALSE(chain.running());
}

TEST(PrintQueue, ASecondFinishCountsForNothing) {
  PrintQueue queue;
  Jobs jobs;
  ASSERT_TRUE(queue.enqueue(jobs.job("a")));
  ASSERT_TRUE(queue.enqueue(jobs.job("b")));
  ASSERT_TRUE(queue.enqueue(jobs.job("c")));
  const PrintQueue::Finish copy = jobs.finishes[0];
  jobs.finishes[0]();
  jobs.finishes[0]();
  // A copy counts as the same Finish. If either later call had effect, it would end b, which is
  // running now, and start c.
  copy();
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(queue.running());
}

TEST(PrintQueue, AnEmptyJobEndsAtOnce) {
  PrintQueue queue;
  // A null job is accepted, but it neither blocks the queue nor keeps a place in it.
  EXPECT_TRUE(queue.enqueue(nullptr));
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(queue.waiting(), 0u);
}

TEST(PrintQueue, AFinishAfterTheQueueIsGoneIsHarmless) {
  Jobs jobs;
  auto queue = std::make_unique<PrintQueue>();
  ASSERT_TRUE(queue->enqueue(jobs.job("a")));
  ASSERT_TRUE(queue->enqueue(jobs.job("never")));
  // One job is running and one waiting here. The waiting one is dropped, and the Finish kept by
  // the test must cope with being called and destroyed afterwards.
  queue.reset();
  jobs.finishes[0]();
  jobs.finishes.clear();
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a"}));
}

TEST(PrintQueue, AJobMayDestroyItsQueue) {
  Jobs jobs;
  auto queue = std::make_unique<PrintQueue>();
  ASSERT_TRUE(queue->enqueue(jobs.job("a")));
  ASSERT_TRUE(queue->enqueue([&](PrintQueue::Finish finish) {
    // This runs inside the queue's own code, called from the Finish of a, so the queue must not
    // touch its members once the job returns.
    queue.reset();
    finish();
  }));
  ASSERT_TRUE(queue->enqueue(jobs.job("never")));
  jobs.finishes[0]();
  EXPECT_EQ(queue, nullptr);
  EXPECT_EQ(jobs.started, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace kavru::printing
