// A fixed few threads that share out the per-bike work of a step. A job
// only computes into its own slot of the caller's results, so the caller
// sees the same results whichever thread ran which index, and goes on only
// when every index is done.
#pragma once

// Runs job(index, context) for every index in [0, count), on the pool's
// threads and the caller's own.
void worker_pool_run(int count, void (*job)(int index, void *context), void *context);
// Runs job as worker_pool_run does, and on the caller's thread then(index,
// context) for every index in ascending order, each as soon as the jobs of
// its index and all lower ones are done, while later jobs may still run:
// then must write nothing a job of a higher index reads.
void worker_pool_run_then(int count, void (*job)(int index, void *context), void (*then)(int index, void *context),
                          void *context);
// Whether a worker that has run a job watches for the next run before it
// sleeps (1, the default: a headless race's steps come back to back) or
// sleeps at once (0: a game that draws between its steps, where watching
// workers take the cores the drawing is filled on).
void worker_pool_set_watching(int watching);
// Threads that take part in a run, the caller's included: one on a machine
// with one core, a few more where it has them.
int worker_pool_threads(void);
// Sets that number (1 runs every job on the caller), stopping the threads
// already started; for tests that compare the two.
void worker_pool_set_threads(int threads);
