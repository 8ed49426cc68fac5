/* An empty definition, so the header is the only line with any content. */
void beta(void)
{
}
