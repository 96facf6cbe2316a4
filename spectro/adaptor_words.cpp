#include "spectro/adaptor_words.h"

#include <memory>

namespace spectro {

AdaptorWords& AdaptorWordsOf(platform::Board& board) {
  return *board.record<AdaptorWords>([] { return std::make_shared<AdaptorWords>(); });
}

void ResetAdaptorCaches(platform::Board& board) {
  AdaptorWords& words = AdaptorWordsOf(board);
  words.config = 33;
  words.dac.fill(10000);
}

}  // namespace spectro
