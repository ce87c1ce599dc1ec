#pragma once

namespace platform {

// One platform layer's implementation: the real one, unless a test installed its own.
// The installed one is not owned; installing nullptr brings back the real one.
template<typename Interface>
class Replaceable
{
public:
    explicit Replaceable(Interface* real)
        : m_real(real)
    {
    }

    Interface* get() const { return m_installed ? m_installed : m_real; }
    void install(Interface* replacement) { m_installed = replacement; }

private:
    Interface* m_real;
    Interface* m_installed = nullptr;
};

} // namespace platform
