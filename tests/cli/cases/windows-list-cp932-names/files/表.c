int hyou(void)
{
}
