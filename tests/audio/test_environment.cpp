// Sets the environment a test binary needs before anything else runs, so the
// output libraries see it on their first use: AUDIO_TEST_ENVIRONMENT holds
// "NAME=value" pairs separated by '|'.
#include <cstdlib>
#include <string>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        std::string all = AUDIO_TEST_ENVIRONMENT;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('|', start);
            if (end == std::string::npos) end = all.size();
            std::string pair = all.substr(start, end - start);
            size_t equals = pair.find('=');
            if (equals != std::string::npos)
                setenv(pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), 1);
            start = end + 1;
        }
    }
};

TestEnvironment environment;

}  // namespace
