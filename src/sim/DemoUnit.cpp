/*
 * Installs the demo driver around the native one before offering its port, and withdraws the offer
 * before removing the driver.
 */
#include "sim/DemoUnit.h"

#include "ports/DemoPort.h"
#include "sim/DemoSerialDriver.h"

void InstallDemoUnit(const SimOptions& unitOptions) {
    platform::InstallSerialDriver(
        std::make_shared<DemoSerialDriver>(platform::MakeNativeSerialDriver(), unitOptions));
    ports::OfferDemoPort(true);
}

void UninstallDemoUnit() {
    ports::OfferDemoPort(false);
    platform::InstallSerialDriver(nullptr);
}
