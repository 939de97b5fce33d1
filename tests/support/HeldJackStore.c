// sonvia_test_held_jack_store: leaves the store that JACK's library keeps for
// every client of the user (/dev/shm/jack_db-<uid>) as a client killed inside
// it leaves it: its lock held for good by a process that is gone. It makes
// the store with a client that opens and closes, kills a second client while
// that one holds the store's lock, and checks that a third now waits. Exit
// status 0 when the store is left so, 2 when there is no JACK library, 1
// otherwise. Run it only where /dev/shm is a folder of the test's own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

typedef void* (*ClientOpen)(const char* name, int options, int* status, ...);
typedef int (*ClientClose)(void* client);

enum { kNoStartServer = 0x01 };

static int gKillInsideTheStore;
static __thread int gLooking;

// A mapping of the store holds the lock: its file names hold "jack_db".
static int InsideTheStore(const void* address)
{
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL)
        return 0;
    char line[1024];
    int inside = 0;
    while (!inside && fgets(line, sizeof line, maps) != NULL) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (sscanf(line, "%lx-%lx", &from, &to) == 2 && (unsigned long)address >= from &&
            (unsigned long)address < to && strstr(line, "jack_db") != NULL)
            inside = 1;
    }
    fclose(maps);
    return inside;
}

// Taken in place of the C library's by the store's database: once told to,
// the process dies holding the first lock it takes inside the store.
__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static int (*system)(pthread_mutex_t*);
    if (system == NULL)
        system = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
    const int result = system(mutex);
    if (gKillInsideTheStore && !gLooking) {
        gLooking = 1;
        if (InsideTheStore(mutex))
            raise(SIGKILL);
        gLooking = 0;
    }
    return result;
}

static int OpenClient(ClientOpen openClient, ClientClose closeClient)
{
    int status = 0;
    void* client = openClient("sonvia-test", kNoStartServer, &status);
    if (client != NULL)
        closeClient(client);
    return 0;
}

// How a child that opens a client ended: its wait status.
static int InChild(ClientOpen openClient, ClientClose closeClient, int killInside, unsigned alarmSeconds)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // No console chatter of JACK's.
        freopen("/dev/null", "w", stderr);
        gKillInsideTheStore = killInside;
        if (alarmSeconds > 0)
            alarm(alarmSeconds);
        _exit(OpenClient(openClient, closeClient));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return status;
}

int main(void)
{
    void* jack = dlopen("libjack.so.0", RTLD_NOW);
    if (jack == NULL)
        return 2;
    ClientOpen openClient = (ClientOpen)dlsym(jack, "jack_client_open");
    ClientClose closeClient = (ClientClose)dlsym(jack, "jack_client_close");
    if (openClient == NULL || closeClient == NULL)
        return 2;
    const int made = InChild(openClient, closeClient, 0, 60);
    const int killed = InChild(openClient, closeClient, 1, 60);
    // A client that is let in answers within this, however busy the machine.
    const int waited = InChild(openClient, closeClient, 0, 10);
    if (!WIFEXITED(made) || !WIFSIGNALED(killed) || WTERMSIG(killed) != SIGKILL) {
        fprintf(stderr, "the store could not be made and left locked\n");
        return 1;
    }
    if (!WIFSIGNALED(waited) || WTERMSIG(waited) != SIGALRM) {
        fprintf(stderr, "a client killed inside the store left no lock held\n");
        return 1;
    }
    return 0;
}
