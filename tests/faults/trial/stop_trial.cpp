// The headless runner with a stop asked for at one phase of its run: `stop-trial PHASE ARGUMENTS...` runs
// envio-precios-run with ARGUMENTS and, when PHASE ("evento", "diario", "resumen", "metricas") begins, sends
// itself SIGTERM and then dawdles in that phase longer than a stop waits for an idle process.

#include "app/StopRequest.h"
#include "unattended/RunnerCommandLine.h"
#include "unattended/UnattendedRun.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 64;
    const std::string phase = argv[1];
    envio::stop::installHandlers();
    static std::atomic<bool> stopped{false};
    envio::stop::setPhaseHookForTest([phase](const char* now) {
        if (phase != now || stopped.exchange(true))
            return;
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(5));
    });
    const envio::RunnerCommandLine line = envio::RunnerCommandLine::parse(argc - 1, argv + 1);
    QCoreApplication app(argc, argv);
    envio::RunOptions options;
    options.summaryJson = line.summaryJson;
    options.metrics = line.metrics;
    return envio::runUnattended(line.positional, std::cout, options);
}
