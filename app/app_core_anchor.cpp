// Keeps app_core a real archive while no subsystem has sources yet.
namespace { [[maybe_unused]] int appCoreAnchor = 0; }
