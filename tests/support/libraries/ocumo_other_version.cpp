// A video library of another interface version: it loads and has the factory,
// but makes no control for a program built against our interface.
namespace OcumoShow {
class Control;
class Host;
} // namespace OcumoShow

extern "C" __attribute__((visibility("default"))) OcumoShow::Control*
OcumoShow_CreateControl(const char* /*progId*/, int /*interfaceVersion*/, OcumoShow::Host* /*host*/) {
    return nullptr;
}
